// The committed icon file, and the reader's refusal of files that are not well formed.
#include "icon_layout.hpp"
#include "resources/file_bytes.hpp"
#include "resources/icon_file.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

// Tests the icon reader and writer from both ends. The committed file must match a fixed table of
// images, a file made by the writer must read back unchanged, and damaged bytes or impossible
// sizes must raise IconFileError. Only the first test needs the committed file, found through the
// VELMORA_SOURCE_DIR macro; the others build their bytes in memory.
std::vector<IconFileImage> committed_icon_file() {
  return read_icon_file(read_file_bytes(VELMORA_SOURCE_DIR "/resources/icons/icon.ico"));
}

TEST(IconFile, CommittedFileHoldsTheSeventeenImagesInOrder) {
  const std::vector<IconFileImage> images = committed_icon_file();
  // Must stop the test on a mismatch, because the code below indexes both lists by position.
  ASSERT_EQ(images.size(), testing::expected_icon_images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    const testing::ExpectedIconImage& expected = testing::expected_icon_images[i];
    EXPECT_EQ(images[i].width, expected.size);
    EXPECT_EQ(images[i].height, expected.size);
    EXPECT_EQ(images[i].bits_per_pixel, expected.bits_per_pixel);
    testing::expect_icon_image(images[i].bytes, expected);
  }
  EXPECT_NE(images[0].bytes, images[1].bytes) << "the two 256-pixel images are different pictures";
}

TEST(IconFile, WritesAndReadsBackSizesUpTo256) {
  const std::vector<IconFileImage> images{{256, 256, 32, {1, 2, 3}}, {8, 8, 8, {4}}, {1, 1, 32, {5, 6}}};
  const std::vector<std::uint8_t> file = write_icon_file(images);
  // Byte 6 follows the 6-byte header and is the first entry's width, a single byte that can hold
  // at most 255.
  EXPECT_EQ(file[6], 0) << "256 is written as 0";
  const std::vector<IconFileImage> back = read_icon_file(file);
  ASSERT_EQ(back.size(), images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    EXPECT_EQ(back[i].width, images[i].width);
    EXPECT_EQ(back[i].height, images[i].height);
    EXPECT_EQ(back[i].bits_per_pixel, images[i].bits_per_pixel);
    EXPECT_EQ(back[i].bytes, images[i].bytes);
  }
}

TEST(IconFile, RejectsMalformedFiles) {
  // Header 6, one directory entry 16 and image 4 make 26 bytes, with the image starting at 22. A
  // claimed size of 5 therefore ends at 27, one byte too far.
  const std::vector<std::uint8_t> good = write_icon_file(std::vector<IconFileImage>{{16, 16, 32, {1, 2, 3, 4}}});
  // Copies the good file and alters one byte, so each case built this way has a single defect.
  // Within an entry, the image size starts at byte 8 and the offset at byte 12.
  const auto changed = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> file = good;
    file[at] = value;
    return file;
  };
  const struct {
    const char* name;
    std::vector<std::uint8_t> file;
  } cases[] = {
      {"empty", {}},
      {"header only, shorter than 6 bytes", {0, 0, 1}},
      {"cursor file type", changed(2, 2)},
      {"no images", changed(4, 0)},
      {"directory longer than the file", changed(4, 9)},
      {"image size past the end", changed(6 + 8, 5)},
      {"image offset past the end", changed(6 + 12, 0xF0)},
      {"image of no bytes", changed(6 + 8, 0)},
      {"image cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
  };
  for (const auto& bad : cases) {
    EXPECT_THROW(read_icon_file(bad.file), IconFileError) << bad.name;
  }
}

TEST(IconFile, WriterRefusesSizesAnIconCannotHold) {
  // One more than the largest size. Zero is refused as well, since a stored 0 stands for 256.
  EXPECT_THROW(write_icon_file(std::vector<IconFileImage>{{257, 257, 32, {1}}}), IconFileError);
  EXPECT_THROW(write_icon_file(std::vector<IconFileImage>{{0, 0, 32, {1}}}), IconFileError);
  EXPECT_THROW(write_icon_file(std::vector<IconFileImage>{}), IconFileError);
}

}  // namespace
}  // namespace velmora

// Decoding PNG and ICO within bounds: the committed icons as good input, and hand-made corrupt,
// truncated and huge files. Runs under AddressSanitizer too, where a read past a buffer fails.
#include "bridge/dispatch/command_failure.hpp"
#include "resources/file_bytes.hpp"
#include "resources/icon_file.hpp"
#include "resources/window_icon.hpp"
#include "shell/modules/image/icon_decoding.hpp"
#include "shell/modules/image/image_decoding.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Both pictures are read from the source tree at run time. The path is joined by literal
// concatenation, so VELMORA_SOURCE_DIR has to be a string literal.
Bytes icon_file() { return read_file_bytes(VELMORA_SOURCE_DIR "/resources/icons/icon.ico"); }
Bytes png_file() { return read_file_bytes(VELMORA_SOURCE_DIR "/resources/icons/32x32.png"); }

// A decode that wrongly succeeds returns its size as text, so the failed comparison shows what
// came out. Exceptions other than CommandFailure pass through and fail the test.
std::string failure_of(std::span<const std::uint8_t> bytes) {
  try {
    const RgbaImage pixels = decode_image(bytes);
    return "decoded " + std::to_string(pixels.width) + " x " + std::to_string(pixels.height);
  } catch (const CommandFailure& failure) {
    return failure.what();
  }
}

void put_u32_be(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}
void put_u32_le(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Bit-by-bit CRC-32 as PNG uses it: 0 - (crc & 1) is all ones or zero, so the polynomial is mixed
// in only when the low bit is set.
std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The length counts the data alone, while the checksum covers type and data, hence typed_at after
// the length. The checksum is computed before its bytes are appended, so growth of the vector
// cannot leave the span dangling.
void put_chunk(Bytes& png, std::string_view type, const Bytes& data) {
  put_u32_be(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t typed_at = png.size();
  png.insert(png.end(), type.begin(), type.end());
  png.insert(png.end(), data.begin(), data.end());
  put_u32_be(png, crc32(std::span(png).subspan(typed_at)));
}

// A well-formed PNG header that claims `width` x `height` RGBA pixels, and an empty image stream.
Bytes png_claiming(std::uint32_t width, std::uint32_t height) {
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  put_u32_be(header, width);
  put_u32_be(header, height);
  // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace methods, all zero.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  put_chunk(png, "IHDR", header);
  // A complete zlib stream of no bytes, ending in the Adler-32 of nothing, 1. The stream itself is
  // valid; only the pixels are absent.
  put_chunk(png, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  put_chunk(png, "IEND", {});
  return png;
}

// An icon-file bitmap: header, palette, colour rows (bottom-up, given top-down here), mask rows.
Bytes bitmap(std::int32_t width, std::int32_t height, std::uint16_t bits, const Bytes& palette,
             const std::vector<Bytes>& colour_rows, const std::vector<Bytes>& mask_rows) {
  Bytes out;
  put_u32_le(out, 40);
  put_u32_le(out, static_cast<std::uint32_t>(width));
  // Icon bitmaps state twice their height, for colour and mask rows together. A height of -1 is
  // therefore written as -2.
  put_u32_le(out, static_cast<std::uint32_t>(height * 2));
  out.insert(out.end(), {1, 0, static_cast<std::uint8_t>(bits), 0});
  for (int i = 0; i < 4; ++i) put_u32_le(out, 0);  // compression, image size, resolutions
  put_u32_le(out, static_cast<std::uint32_t>(palette.size() / 4));  // colours used
  put_u32_le(out, 0);
  out.insert(out.end(), palette.begin(), palette.end());
  // Rows are written as given, so callers pad each one to four bytes themselves.
  for (auto row = colour_rows.rbegin(); row != colour_rows.rend(); ++row) out.insert(out.end(), row->begin(), row->end());
  for (auto row = mask_rows.rbegin(); row != mask_rows.rend(); ++row) out.insert(out.end(), row->begin(), row->end());
  return out;
}

// The directory says `side` and 32 bits whatever the image's own header says, so a test can make
// the two disagree.
Bytes icon_of(const Bytes& image, std::uint32_t side) {
  const std::array<IconFileImage, 1> images{{{side, side, 32, image}}};
  return write_icon_file(images);
}

TEST(ImageDecoding, ThePngOfTheIconFileGivesTheDefaultWindowIcon) {
  const RgbaImage pixels = decode_image(icon_file());  // its largest image, a 256-pixel PNG
  const WindowIcon icon = default_window_icon();
  ASSERT_EQ(pixels.width, icon.width);
  ASSERT_EQ(pixels.height, icon.height);
  EXPECT_TRUE(std::ranges::equal(pixels.rgba, icon.rgba));
}

// decode_image would pick the file's largest image, so the 32-pixel bitmaps are taken from the
// directory and decoded directly.
TEST(ImageDecoding, TheIconFilesBitmapsDecodeToTheSamePicturesAsPng) {
  const RgbaImage png = decode_image(png_file());
  ASSERT_EQ(png.width, 32u);
  const Bytes file = icon_file();
  for (const IconFileEntry& entry : read_icon_directory(file)) {
    if (entry.width != 32) continue;
    const RgbaImage bmp = decode_icon_bitmap(entry.bytes);
    ASSERT_EQ(bmp.width, 32u);
    ASSERT_EQ(bmp.height, 32u);
    EXPECT_TRUE(bmp.rgba == png.rgba);
  }
}

TEST(ImageDecoding, PalettedAndTrueColourBitmapsTakeTheirAlphaFromTheMask) {
  // 1 bit a pixel, 3 x 2: palette black, white; the mask makes the middle column transparent.
  const Bytes palette{0, 0, 0, 0, 255, 255, 255, 0};
  // The top row's bits 1, 0, 1 draw white, black, white. A masked pixel keeps its colour and loses
  // only its alpha: the middle of the second row is 255, 255, 255, 0.
  const RgbaImage one_bit = decode_icon_bitmap(
      bitmap(3, 2, 1, palette, {{0b10100000, 0, 0, 0}, {0b01000000, 0, 0, 0}}, {{0b01000000, 0, 0, 0}, {0b01000000, 0, 0, 0}}));
  EXPECT_EQ(one_bit.rgba, (Bytes{255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255,  //
                                 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255}));
  // 4 bits a pixel with a two-colour palette: index 5 lies past it and draws black.
  const RgbaImage four_bit =
      decode_icon_bitmap(bitmap(2, 1, 4, {10, 20, 30, 0, 40, 50, 60, 0}, {{0x15, 0, 0, 0}}, {{0, 0, 0, 0}}));
  // The high half of 0x15 is the left pixel: index 1 is stored as 40, 50, 60 in blue, green, red
  // order and comes out as 60, 50, 40.
  EXPECT_EQ(four_bit.rgba, (Bytes{60, 50, 40, 255, 0, 0, 0, 255}));
  // 24 bits a pixel: blue, green, red; rows padded to four bytes.
  const RgbaImage true_colour =
      decode_icon_bitmap(bitmap(1, 2, 24, {}, {{1, 2, 3, 0}, {4, 5, 6, 0}}, {{0, 0, 0, 0}, {0x80, 0, 0, 0}}));
  // The mask's highest bit is the leftmost pixel, so 0x80 clears the only pixel of the second row.
  EXPECT_EQ(true_colour.rgba, (Bytes{3, 2, 1, 255, 6, 5, 4, 0}));
  // 32 bits a pixel with its alpha in use: the mask plays no part, and may be left out.
  const RgbaImage alpha = decode_icon_bitmap(bitmap(1, 1, 32, {}, {{1, 2, 3, 128}}, {}));
  EXPECT_EQ(alpha.rgba, (Bytes{3, 2, 1, 128}));
  // When every alpha byte is zero the alpha counts as unused and the mask decides: its clear bit
  // makes the pixel opaque.
  EXPECT_EQ(decode_image(icon_of(bitmap(1, 1, 32, {}, {{1, 2, 3, 0}}, {{0x00, 0, 0, 0}}), 1)).rgba, (Bytes{3, 2, 1, 255}));
}

TEST(ImageDecoding, RefusesCorruptAndTruncatedFilesWithAReason) {
  Bytes png = png_file();
  const Bytes half(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  EXPECT_EQ(failure_of(half).rfind("corrupt PNG: ", 0), 0u) << failure_of(half);
  png[png.size() / 2] ^= 0xFF;  // inside the image data: its checksum no longer holds
  EXPECT_EQ(failure_of(png).rfind("corrupt PNG: ", 0), 0u) << failure_of(png);
  // The eight signature bytes are enough to be taken for a PNG, so this is a corrupt file and not
  // an unsupported format.
  EXPECT_EQ(failure_of(Bytes(png.begin(), png.begin() + 8)).rfind("corrupt PNG: ", 0), 0u);

  const Bytes icon = icon_file();
  // These cuts depend on the committed icon: its directory of 6 + 16n bytes must end after byte
  // 200 and by byte 400.
  EXPECT_EQ(failure_of(Bytes(icon.begin(), icon.begin() + 400)), "corrupt ICO: icon image 1 lies outside the file");
  EXPECT_EQ(failure_of(Bytes(icon.begin(), icon.begin() + 200)), "corrupt ICO: icon directory truncated");
  EXPECT_EQ(failure_of(Bytes{0, 0, 1, 0, 1}), "corrupt ICO: icon file shorter than its header");
  EXPECT_EQ(failure_of(Bytes{0, 0, 1, 0, 0, 0}), "corrupt ICO: icon file holds no image");
  EXPECT_EQ(failure_of(icon_of(Bytes(39, 0), 1)), "corrupt ICO: bitmap header of 0 bytes");
  EXPECT_EQ(failure_of(icon_of(bitmap(4, 4, 24, {}, {{1, 2, 3}}, {}), 4)), "corrupt ICO: bitmap pixels truncated");
  // The colour row is whole here. Unlike a 32-bit bitmap with alpha in use, a 24-bit one cannot do
  // without its mask.
  EXPECT_EQ(failure_of(icon_of(bitmap(1, 1, 24, {}, {{1, 2, 3, 0}}, {}), 1)), "corrupt ICO: bitmap mask truncated");
  // The message shows the stored, doubled height.
  EXPECT_EQ(failure_of(icon_of(bitmap(1, -1, 32, {}, {}, {}), 1)), "corrupt ICO: bitmap of 1 x -2");
  EXPECT_EQ(failure_of(icon_of(bitmap(1, 1, 16, {}, {{0, 0, 0, 0}}, {{0, 0, 0, 0}}), 1)),
            "unsupported ICO image: 16 bits a pixel");

  EXPECT_EQ(failure_of(Bytes{}), "unsupported image format: expected PNG or ICO");
  EXPECT_EQ(failure_of(Bytes{'G', 'I', 'F', '8', '9', 'a'}), "unsupported image format: expected PNG or ICO");
}

TEST(ImageDecoding, RefusesHugePicturesBeforeTakingTheirMemory) {
  const std::string too_large = " pixels; at most 16777216 pixels (4096 x 4096) and 16384 on a side";
  // 4097 x 4096 is 16781312 pixels, over the total with both sides allowed; 20000 x 1 is well
  // under the total but too long on one side.
  EXPECT_EQ(failure_of(png_claiming(4097, 4096)), "image too large: 4097 x 4096" + too_large);
  EXPECT_EQ(failure_of(png_claiming(20000, 1)), "image too large: 20000 x 1" + too_large);
  // The directory claims 1 x 1, so the size must come from the bitmap's header. No rows follow it,
  // so the size has to be checked before the pixels are looked for.
  EXPECT_EQ(failure_of(icon_of(bitmap(30000, 30000, 32, {}, {}, {}), 1)), "image too large: 30000 x 30000" + too_large);
  // Just within the bounds: the header is good and the missing image data is the failure.
  EXPECT_EQ(failure_of(png_claiming(4096, 4096)).rfind("corrupt PNG: ", 0), 0u);
}

TEST(ImageDecoding, AZeroSideIsAPictureWithNoPixelsInEveryFormat) {
  const struct {
    Bytes file;
    std::string text;
  } cases[] = {
      {png_claiming(0, 10), "image has no pixels: 0 x 10"},
      {png_claiming(10, 0), "image has no pixels: 10 x 0"},
      {icon_of(png_claiming(0, 0), 1), "image has no pixels: 0 x 0"},
      {icon_of(bitmap(0, 5, 32, {}, {}, {}), 1), "image has no pixels: 0 x 5"},
      {icon_of(bitmap(4, 0, 32, {}, {}, {}), 1), "image has no pixels: 4 x 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_of(c.file), c.text);
}

TEST(ImageDecoding, OverlappingIconEntriesAreNotCopied) {
  // 65535 directory entries, each claiming the whole 16 MiB file: copies would need a terabyte.
  Bytes file(kMaxEncodedImageBytes, 0);
  // Type 1 marks an icon file, and the two count bytes make 0xFFFF entries. The directory takes 6
  // + 65535 * 16 = 1048566 bytes, so it fits in the file.
  file[2] = 1;
  file[4] = 0xFF;
  file[5] = 0xFF;
  for (std::size_t entry = 0; entry < 0xFFFF; ++entry) {
    std::uint8_t* at = &file[6 + entry * 16];
    const std::uint32_t size = static_cast<std::uint32_t>(file.size());
    // Only the size field is filled in. The offset stays zero, so each entry spans the file from
    // its first byte.
    for (int i = 0; i < 4; ++i) at[8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  }
  // The image is the file itself read as a bitmap header: bytes 4 to 7 are FF FF 00 00, a width of
  // 65535, and bytes 8 to 11 are zero, the height. The width is also over the side limit, so the
  // check for no pixels has to come first.
  EXPECT_EQ(failure_of(file), "image has no pixels: 65535 x 0");
  // One byte past the limit, the file is refused for its total size, ahead of the complaint about
  // its picture.
  file.push_back(0);
  EXPECT_EQ(failure_of(file), "image file too large: 16777217 bytes; at most 16777216");
}

}  // namespace
}  // namespace velmora

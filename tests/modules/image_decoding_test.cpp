// Decoding PNG and ICO within bounds: the committed icons as good input, and hand-made corrupt,
// truncated and huge files. Runs under AddressSanitizer too, where a read past a buffer fails.
#include "bridge/dispatch/command_failure.hpp"
#include "resources/file_bytes.hpp"
#include "resources/icon_file.hpp"
#include "resources/window_icon.hpp"
#include "modules/image/icon_decoding.hpp"
#include "modules/image/image_decoding.hpp"
#include "modules/image/png_image_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes icon_file() { return read_file_bytes(VELMORA_SOURCE_DIR "/resources/icons/icon.ico"); }
Bytes png_file() { return read_file_bytes(VELMORA_SOURCE_DIR "/resources/icons/32x32.png"); }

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

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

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
  header.insert(header.end(), {8, 6, 0, 0, 0});
  put_chunk(png, "IHDR", header);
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
  put_u32_le(out, static_cast<std::uint32_t>(height * 2));
  out.insert(out.end(), {1, 0, static_cast<std::uint8_t>(bits), 0});
  for (int i = 0; i < 4; ++i) put_u32_le(out, 0);  // compression, image size, resolutions
  put_u32_le(out, static_cast<std::uint32_t>(palette.size() / 4));  // colours used
  put_u32_le(out, 0);
  out.insert(out.end(), palette.begin(), palette.end());
  for (auto row = colour_rows.rbegin(); row != colour_rows.rend(); ++row) out.insert(out.end(), row->begin(), row->end());
  for (auto row = mask_rows.rbegin(); row != mask_rows.rend(); ++row) out.insert(out.end(), row->begin(), row->end());
  return out;
}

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
  const RgbaImage one_bit = decode_icon_bitmap(
      bitmap(3, 2, 1, palette, {{0b10100000, 0, 0, 0}, {0b01000000, 0, 0, 0}}, {{0b01000000, 0, 0, 0}, {0b01000000, 0, 0, 0}}));
  EXPECT_EQ(one_bit.rgba, (Bytes{255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255,  //
                                 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255}));
  // 4 bits a pixel with a two-colour palette: index 5 lies past it and draws black.
  const RgbaImage four_bit =
      decode_icon_bitmap(bitmap(2, 1, 4, {10, 20, 30, 0, 40, 50, 60, 0}, {{0x15, 0, 0, 0}}, {{0, 0, 0, 0}}));
  EXPECT_EQ(four_bit.rgba, (Bytes{60, 50, 40, 255, 0, 0, 0, 255}));
  // 24 bits a pixel: blue, green, red; rows padded to four bytes.
  const RgbaImage true_colour =
      decode_icon_bitmap(bitmap(1, 2, 24, {}, {{1, 2, 3, 0}, {4, 5, 6, 0}}, {{0, 0, 0, 0}, {0x80, 0, 0, 0}}));
  EXPECT_EQ(true_colour.rgba, (Bytes{3, 2, 1, 255, 6, 5, 4, 0}));
  // 32 bits a pixel with its alpha in use: the mask plays no part, and may be left out.
  const RgbaImage alpha = decode_icon_bitmap(bitmap(1, 1, 32, {}, {{1, 2, 3, 128}}, {}));
  EXPECT_EQ(alpha.rgba, (Bytes{3, 2, 1, 128}));
  EXPECT_EQ(decode_image(icon_of(bitmap(1, 1, 32, {}, {{1, 2, 3, 0}}, {{0x00, 0, 0, 0}}), 1)).rgba, (Bytes{3, 2, 1, 255}));
}

// A zlib stream of stored (uncompressed) blocks, which is all a test of the PNG reader needs.
Bytes zlib_stored(const Bytes& data) {
  Bytes out{0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t length = std::min<std::size_t>(data.size() - at, 65535);
    out.push_back(at + length == data.size() ? 1 : 0);
    out.insert(out.end(), {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                           static_cast<std::uint8_t>(~length), static_cast<std::uint8_t>(~length >> 8)});
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  } while (at < data.size());
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  put_u32_be(out, (b << 16) | a);
  return out;
}

// A PNG of one colour type and depth; `rows` are the filtered rows, each with its filter byte.
Bytes png_of(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour, const Bytes& rows,
             const std::vector<std::pair<std::string_view, Bytes>>& before_data = {}) {
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  put_u32_be(header, width);
  put_u32_be(header, height);
  header.insert(header.end(), {depth, colour, 0, 0, 0});
  put_chunk(png, "IHDR", header);
  for (const auto& [type, data] : before_data) put_chunk(png, type, data);
  put_chunk(png, "IDAT", zlib_stored(rows));
  put_chunk(png, "IEND", {});
  return png;
}

TEST(ImageDecoding, EveryPngColourTypeBecomesStraightRgba) {
  const Bytes text(60000, 'x');
  struct Case {
    const char* name;
    Bytes png;
    Bytes rgba;
  };
  const std::vector<Case> cases{
      {"palette with transparency", png_of(2, 1, 8, 3, {0, 0, 1}, {{"PLTE", {255, 0, 0, 0, 0, 255}}, {"tRNS", {128}}}),
       {255, 0, 0, 128, 0, 0, 255, 255}},
      {"grey, 1 bit", png_of(2, 1, 1, 0, {0, 0x80}), {255, 255, 255, 255, 0, 0, 0, 255}},
      {"grey, 16 bits", png_of(1, 1, 16, 0, {0, 0x80, 0x00}), {128, 128, 128, 255}},
      {"grey and alpha", png_of(1, 1, 8, 4, {0, 10, 20}), {10, 10, 10, 20}},
      {"rgb", png_of(1, 1, 8, 2, {0, 1, 2, 3}), {1, 2, 3, 255}},
      {"rgb, 16 bits", png_of(1, 1, 16, 2, {0, 0xFF, 0xFF, 0, 0, 0x12, 0x34}), {255, 0, 18, 255}},
      // Text, profiles, gamma and unknown chunks are skipped unread; image data past the last row too.
      {"ancillary chunks skipped",
       png_of(1, 1, 8, 6, {0, 5, 6, 7, 8},
              {{"tEXt", text}, {"zTXt", Bytes{'k', 0, 0, 0x78}}, {"iCCP", Bytes{'p', 0, 0, 1, 2}}, {"gAMA", {0, 0, 0, 1}},
               {"vpAg", text}}),
       {5, 6, 7, 8}},
      {"a few bytes past the last row", png_of(1, 1, 8, 6, [] {
         Bytes rows{0, 9, 8, 7, 6};
         rows.resize(1000, 0);
         return rows;
       }()),
       {9, 8, 7, 6}},
  };
  for (const Case& c : cases) {
    const RgbaImage pixels = decode_image(c.png);
    EXPECT_EQ(pixels.rgba, c.rgba) << c.name;
  }
}

// Files made to inflate to far more than their picture: 24 compressed text chunks of 8 MiB each,
// a colour profile and a text of 4 MiB, or image data of 64 MiB behind a 1 x 1 picture. The fuzz
// target starts from them too.
TEST(ImageDecoding, ReadsOnlyWhatThePictureNeedsOfABomb) {
  const std::string folder = VELMORA_SOURCE_DIR "/fuzz/corpus/image_decoding/";
  for (const char* name : {"text_chunks.png", "profile_and_itext.png"}) {
    EXPECT_EQ(decode_image(read_file_bytes(folder + name)).rgba, (Bytes{255, 0, 0, 255})) << name;
  }
  EXPECT_EQ(failure_of(read_file_bytes(folder + "data_past_last_row.png")), "corrupt PNG: image data goes on past the last row");
  Bytes rows{0, 9, 8, 7, 6};
  rows.resize(70000, 0);
  EXPECT_EQ(failure_of(png_of(1, 1, 8, 6, rows)), "corrupt PNG: image data goes on past the last row");
}

TEST(ImageDecoding, ImageDataSizeCountsEveryPassOfAnInterlacedPicture) {
  EXPECT_EQ(png_image_data_size(3, 2, 32, false), 2u * 13);
  EXPECT_EQ(png_image_data_size(1, 1, 8, true), 2u);          // only the first pass has a pixel
  // Passes of 1, 1, 1, 2, 2, 4 and 4 rows, each row two bytes: a filter byte and its pixels.
  EXPECT_EQ(png_image_data_size(8, 8, 1, true), 30u);
}

TEST(ImageDecoding, ADecodeStaysWithinTheRoomLeft) {
  const std::string refused = "too much held: this image needs 4096 bytes, 4095 are left of what this page may hold; "
                              "close resources no longer needed";
  EXPECT_EQ(decode_image(png_file(), 4096).width, 32u);
  try {
    (void)decode_image(png_file(), 4095);
    ADD_FAILURE() << "decoded beyond the room";
  } catch (const CommandFailure& failure) {
    EXPECT_EQ(std::string(failure.what()), refused);
  }
  const Bytes bitmap_icon = icon_of(bitmap(32, 32, 32, {}, std::vector<Bytes>(32, Bytes(128, 1)), {}), 32);
  EXPECT_THROW((void)decode_image(bitmap_icon, 4095), CommandFailure);
  EXPECT_EQ(decode_image(bitmap_icon, 4096).height, 32u);
}

TEST(ImageDecoding, RefusesCorruptAndTruncatedFilesWithAReason) {
  Bytes png = png_file();
  const Bytes half(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  EXPECT_EQ(failure_of(half).rfind("corrupt PNG: ", 0), 0u) << failure_of(half);
  png[png.size() / 2] ^= 0xFF;  // inside the image data: its checksum no longer holds
  EXPECT_EQ(failure_of(png).rfind("corrupt PNG: ", 0), 0u) << failure_of(png);
  EXPECT_EQ(failure_of(Bytes(png.begin(), png.begin() + 8)).rfind("corrupt PNG: ", 0), 0u);

  const Bytes icon = icon_file();
  EXPECT_EQ(failure_of(Bytes(icon.begin(), icon.begin() + 400)), "corrupt ICO: icon image 1 lies outside the file");
  EXPECT_EQ(failure_of(Bytes(icon.begin(), icon.begin() + 200)), "corrupt ICO: icon directory truncated");
  EXPECT_EQ(failure_of(Bytes{0, 0, 1, 0, 1}), "corrupt ICO: icon file shorter than its header");
  EXPECT_EQ(failure_of(Bytes{0, 0, 1, 0, 0, 0}), "corrupt ICO: icon file holds no image");
  EXPECT_EQ(failure_of(icon_of(Bytes(39, 0), 1)), "corrupt ICO: bitmap header of 0 bytes");
  EXPECT_EQ(failure_of(icon_of(bitmap(4, 4, 24, {}, {{1, 2, 3}}, {}), 4)), "corrupt ICO: bitmap pixels truncated");
  EXPECT_EQ(failure_of(icon_of(bitmap(1, 1, 24, {}, {{1, 2, 3, 0}}, {}), 1)), "corrupt ICO: bitmap mask truncated");
  EXPECT_EQ(failure_of(icon_of(bitmap(1, -1, 32, {}, {}, {}), 1)), "corrupt ICO: bitmap of 1 x -2");
  EXPECT_EQ(failure_of(icon_of(bitmap(1, 1, 16, {}, {{0, 0, 0, 0}}, {{0, 0, 0, 0}}), 1)),
            "unsupported ICO image: 16 bits a pixel");

  EXPECT_EQ(failure_of(Bytes{}), "unsupported image format: expected PNG or ICO");
  EXPECT_EQ(failure_of(Bytes{'G', 'I', 'F', '8', '9', 'a'}), "unsupported image format: expected PNG or ICO");
}

TEST(ImageDecoding, RefusesHugePicturesBeforeTakingTheirMemory) {
  const std::string too_large = " pixels; at most 16777216 pixels (4096 x 4096) and 16384 on a side";
  EXPECT_EQ(failure_of(png_claiming(4097, 4096)), "image too large: 4097 x 4096" + too_large);
  EXPECT_EQ(failure_of(png_claiming(20000, 1)), "image too large: 20000 x 1" + too_large);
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
  file[2] = 1;
  file[4] = 0xFF;
  file[5] = 0xFF;
  for (std::size_t entry = 0; entry < 0xFFFF; ++entry) {
    std::uint8_t* at = &file[6 + entry * 16];
    const std::uint32_t size = static_cast<std::uint32_t>(file.size());
    for (int i = 0; i < 4; ++i) at[8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  }
  EXPECT_EQ(failure_of(file), "image has no pixels: 65535 x 0");
  file.push_back(0);
  EXPECT_EQ(failure_of(file), "image file too large: 16777217 bytes; at most 16777216");
}

}  // namespace
}  // namespace velmora

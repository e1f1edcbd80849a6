// The icon images' encodings, on a 4 x 4 picture small enough to check byte by byte.
#include "icon_bitmap.hpp"
#include "png_codec.hpp"
#include "resources/little_endian.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace {

// Top row: opaque red, half-transparent green, almost transparent blue, opaque white; the rows
// below are opaque black, but the bottom-right pixel is fully transparent.
RgbaImage fixture() {
  // 4 x 4 pixels of four bytes make 64, all zero at first, so pixels not set below are black.
  RgbaImage image{4, 4, std::vector<std::uint8_t>(64, 0)};
  // The alphas 128 and 127 lie on either side of half, which is where the mask changes.
  const std::uint8_t top[16] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 127, 255, 255, 255, 255};
  std::copy(std::begin(top), std::end(top), image.rgba.begin());
  // Starts at byte 16, the second row, and sets just the alpha of each pixel.
  for (std::size_t i = 16; i < 64; i += 4) image.rgba[i + 3] = 255;
  image.rgba[63] = 0;
  return image;
}

// Bytes ahead of the pixels, or of the palette in the 8-bit form; the offsets below count from
// here.
constexpr std::size_t header = 40;

TEST(IconBitmap32, StoresBlueGreenRedAlphaBottomUpThenTheMask) {
  const std::vector<std::uint8_t> bytes = encode_icon_bitmap32(fixture());
  // 40 + 64 + 16 = 120 bytes: each mask row needs 4 bits but is padded to 4 bytes.
  ASSERT_EQ(bytes.size(), header + 64 + 4 * 4);
  EXPECT_EQ(read_u32(bytes, 8), 8u) << "height doubled for the mask";

  const std::size_t bottom_right = header + 3 * 4;
  EXPECT_EQ(bytes[bottom_right + 3], 0) << "first stored row is the picture's bottom row";
  // Three stored rows of 16 bytes come before the top one.
  const std::size_t top_row = header + 3 * 16;
  EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + top_row, bytes.begin() + top_row + 8)),
            (std::vector<std::uint8_t>{0, 0, 255, 255, 0, 255, 0, 128})) << "red, then green with its alpha kept straight";

  // Mask: one 32-bit row a picture row, bottom-up; set bits mark transparent pixels.
  const std::size_t mask = header + 64;
  // The leftmost pixel is the highest bit, so the fourth is 0x80 >> 3 = 0x10, and the third in the
  // top row is 0x20.
  EXPECT_EQ(bytes[mask], 0x10) << "bottom row: only its fourth pixel is transparent";
  EXPECT_EQ(bytes[mask + 1] | bytes[mask + 2] | bytes[mask + 3], 0) << "row padding";
  EXPECT_EQ(bytes[mask + 12], 0x20) << "top row: the almost transparent blue pixel";
}

TEST(IconBitmap8, MapsColoursToAPaletteAndLeavesTransparencyToTheMask) {
  const std::vector<std::uint8_t> bytes = encode_icon_bitmap8(fixture());
  // The palette is full size, 256 entries of 4 bytes, however few colours are used. One byte a
  // pixel then makes 16, and the mask another 16.
  ASSERT_EQ(bytes.size(), header + 1024 + 16 + 16);
  EXPECT_EQ(read_u16(bytes, 14), 8u);

  // Returns the four bytes as stored, blue first, with a last byte that is 0 even for opaque
  // colours.
  const auto palette_colour = [&](std::uint8_t index) {
    const std::size_t at = header + std::size_t{index} * 4;
    return std::vector<std::uint8_t>{bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
  };
  const std::size_t pixels = header + 1024;
  EXPECT_EQ(bytes[pixels + 3], 0) << "the transparent pixel takes index 0";
  EXPECT_EQ(bytes[pixels], bytes[pixels + 1]) << "equal colours share an entry";
  EXPECT_NE(bytes[pixels], 0) << "opaque black keeps an entry of its own, apart from the masked pixels'";
  EXPECT_EQ(palette_colour(bytes[pixels + 12]), (std::vector<std::uint8_t>{0, 0, 255, 0})) << "red, stored blue first";
  EXPECT_EQ(palette_colour(bytes[pixels + 13]), (std::vector<std::uint8_t>{0, 255, 0, 0})) << "half opaque counts as opaque";
  EXPECT_EQ(bytes[pixels + 14], 0) << "under half opaque is masked";
  EXPECT_EQ(bytes[pixels + 16 + 12], 0x20) << "mask, top row: the masked blue pixel";
}

TEST(IconBitmap8, RefusesPicturesWithMoreThan256Colours) {
  RgbaImage image{20, 20, std::vector<std::uint8_t>(20 * 20 * 4, 255)};
  // Splitting i over red and green keeps all 400 colours distinct: 256 becomes red 0, green 1,
  // where red alone would repeat pixel 0.
  for (std::size_t i = 0; i < 400; ++i) {
    image.rgba[i * 4] = static_cast<std::uint8_t>(i);
    image.rgba[i * 4 + 1] = static_cast<std::uint8_t>(i >> 8);
  }
  EXPECT_THROW(encode_icon_bitmap8(image), std::runtime_error);
}

TEST(PngCodec, KeepsStraightAlphaThroughARoundTrip) {
  const RgbaImage image = fixture();
  const RgbaImage back = decode_png(encode_png(image));
  EXPECT_EQ(back.width, 4u);
  EXPECT_EQ(back.height, 4u);
  // Colours must come back exactly even where alpha is 127 or 128, so they can't be scaled by
  // alpha on the way.
  EXPECT_EQ(back.rgba, image.rgba);
}

TEST(PngCodec, RefusesBytesThatAreNotAPng) {
  const std::vector<std::uint8_t> not_png{'G', 'I', 'F', '8', '9', 'a', 0, 0};
  EXPECT_THROW(decode_png(not_png), std::runtime_error);
}

}  // namespace
}  // namespace velmora

// The executable's icon images as the program promises them: order, size, depth, encoding, bytes.
#pragma once

#include "resources/little_endian.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace velmora::testing {

struct ExpectedIconImage {
  std::uint32_t size;
  std::uint16_t bits_per_pixel;
  bool png;
};

// Not sorted by size: the two 256-pixel pictures lead, the 8-pixel one closes.
inline constexpr std::array<ExpectedIconImage, 17> expected_icon_images{{
    {256, 32, true}, {256, 32, true}, {128, 32, false}, {96, 32, false}, {80, 32, false}, {72, 32, false},
    {16, 32, false}, {20, 32, false}, {24, 32, false}, {30, 32, false}, {32, 32, false}, {36, 32, false},
    {40, 32, false}, {48, 32, false}, {60, 32, false}, {64, 32, false}, {8, 8, false},
}};

// Header, palette (8-bit only), colour rows and mask rows, each row padded to 32 bits.
constexpr std::size_t expected_bitmap_bytes(std::size_t n, std::size_t bits_per_pixel) {
  const std::size_t palette = bits_per_pixel == 8 ? 256 * 4 : 0;
  const std::size_t colour_row = (n * bits_per_pixel + 31) / 32 * 4;
  return 40 + palette + n * colour_row + n * ((n + 31) / 32 * 4);
}
static_assert(expected_bitmap_bytes(16, 32) == 1128 && expected_bitmap_bytes(128, 32) == 67624 &&
              expected_bitmap_bytes(30, 32) == 3760 && expected_bitmap_bytes(8, 8) == 1160);

inline std::uint32_t big_endian_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// A complete PNG file of 256 x 256, 8-bit RGBA, not interlaced; or a bitmap whose header and
// length follow the formula. The caller adds a SCOPED_TRACE naming the image.
inline void expect_icon_image(std::span<const std::uint8_t> bytes, const ExpectedIconImage& expected) {
  if (expected.png) {
    constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GE(bytes.size(), 33u + 12u);
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), bytes.begin()));
    EXPECT_EQ(big_endian_u32(bytes, 8), 13u);
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
    EXPECT_EQ(big_endian_u32(bytes, 16), expected.size);
    EXPECT_EQ(big_endian_u32(bytes, 20), expected.size);
    EXPECT_EQ(bytes[24], 8) << "bit depth";
    EXPECT_EQ(bytes[25], 6) << "colour type RGBA";
    EXPECT_EQ(bytes[28], 0) << "interlace";
    EXPECT_EQ(std::string(bytes.end() - 8, bytes.end() - 4), "IEND") << "the file is complete";
    return;
  }
  ASSERT_EQ(bytes.size(), expected_bitmap_bytes(expected.size, expected.bits_per_pixel));
  EXPECT_EQ(read_u32(bytes, 0), 40u);
  EXPECT_EQ(read_u32(bytes, 4), expected.size);
  EXPECT_EQ(read_u32(bytes, 8), expected.size * 2) << "height covers colour and mask";
  EXPECT_EQ(read_u16(bytes, 12), 1u);
  EXPECT_EQ(read_u16(bytes, 14), expected.bits_per_pixel);
  for (std::size_t at = 16; at < 40; at += 4) EXPECT_EQ(read_u32(bytes, at), 0u) << "header field at " << at;
}

}  // namespace velmora::testing

// A decoded picture, as the icon tools and the image module pass it around: rows top-down, red,
// green, blue, straight alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  const std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) const { return &rgba[(std::size_t{y} * width + x) * 4]; }
};

}  // namespace velmora

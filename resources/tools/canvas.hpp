// A square drawing surface for the artwork: shapes given by signed distance, smoothed over one pixel.
#pragma once

#include "resources/rgba_image.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace velmora {

struct Colour {
  float r = 0, g = 0, b = 0, a = 1;  // 0 to 1, straight alpha
};

// 0xRRGGBB as the station's stylesheet writes its colours.
Colour colour_from_hex(std::uint32_t rgb);
Colour mix(Colour from, Colour to, float t);

// Both take unit coordinates: (0, 0) is the top-left corner of the picture, (1, 1) the bottom-right.
using Shape = std::function<float(float x, float y)>;  // negative inside, in picture widths
using Paint = std::function<Colour(float x, float y)>;

class Canvas {
 public:
  explicit Canvas(std::uint32_t size);

  // Composites `paint` over the canvas where `shape` lies; a pixel that the edge crosses gets
  // the part of it that the shape covers, which keeps edges smooth at 16 pixels and at 512.
  void fill(const Shape& shape, const Paint& paint);

  std::uint32_t size() const { return size_; }
  RgbaImage to_image() const;

 private:
  std::uint32_t size_;
  std::vector<float> premultiplied_;  // r, g, b, a a pixel
};

}  // namespace velmora

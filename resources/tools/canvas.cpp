// Coverage from the signed distance at each pixel centre; compositing in premultiplied alpha.
#include "canvas.hpp"

#include <algorithm>
#include <cmath>

namespace velmora {

// Each fill walks the whole square, turns the shape's distance into coverage and blends the paint
// over what earlier fills left, so the order of fills decides what lies on top. Values stay in
// floats until to_image divides alpha back out and rounds to bytes; it leaves the canvas
// unchanged.
Colour colour_from_hex(std::uint32_t rgb) {
  return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
          static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

Colour mix(Colour from, Colour to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

Canvas::Canvas(std::uint32_t size) : size_(size), premultiplied_(std::size_t{size} * size * 4, 0.0f) {}

void Canvas::fill(const Shape& shape, const Paint& paint) {
  const float pixel = 1.0f / static_cast<float>(size_);
  for (std::uint32_t row = 0; row < size_; ++row) {
    for (std::uint32_t column = 0; column < size_; ++column) {
      const float x = (static_cast<float>(column) + 0.5f) * pixel;
      const float y = (static_cast<float>(row) + 0.5f) * pixel;
      // Dividing by pixel counts the distance in pixels, and the half centres the ramp on the
      // edge: a centre on the edge gives 0.5, a quarter pixel inside 0.75, half a pixel or more
      // outside 0.
      const float coverage = std::clamp(0.5f - shape(x, y) / pixel, 0.0f, 1.0f);
      if (coverage <= 0.0f) continue;
      const Colour colour = paint(x, y);
      const float alpha = colour.a * coverage;
      float* target = &premultiplied_[(std::size_t{row} * size_ + column) * 4];
      const float keep = 1.0f - alpha;
      target[0] = colour.r * alpha + target[0] * keep;
      target[1] = colour.g * alpha + target[1] * keep;
      target[2] = colour.b * alpha + target[2] * keep;
      target[3] = alpha + target[3] * keep;
    }
  }
}

RgbaImage Canvas::to_image() const {
  RgbaImage image{size_, size_, std::vector<std::uint8_t>(premultiplied_.size())};
  const auto to_byte = [](float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
  };
  for (std::size_t i = 0; i < premultiplied_.size(); i += 4) {
    const float alpha = premultiplied_[i + 3];
    const std::uint8_t alpha_byte = to_byte(alpha);
    // The skip also keeps a zero alpha out of the division below, where a stored 0.25 at alpha 0.5
    // becomes 0.5, byte 128.
    if (alpha_byte == 0) continue;  // fully transparent pixels stay 0, 0, 0, 0
    for (std::size_t channel = 0; channel < 3; ++channel) image.rgba[i + channel] = to_byte(premultiplied_[i + channel] / alpha);
    image.rgba[i + 3] = alpha_byte;
  }
  return image;
}

}  // namespace velmora

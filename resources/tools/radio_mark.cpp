// Geometry and palette of the artwork; all lengths are fractions of the picture's side.
#include "radio_mark.hpp"

#include "canvas.hpp"
#include "shapes.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora {
namespace {

struct Palette {
  Colour tile_top;
  Colour tile_bottom;
  Colour mast;
  Colour waves;
};

Palette palette_for(MarkStyle style) {
  if (style == MarkStyle::night) {
    return {colour_from_hex(0x2f2f2f), colour_from_hex(0x0f0f0f), colour_from_hex(0xf6f6f6), colour_from_hex(0x24c8db)};
  }
  return {colour_from_hex(0x646cff), colour_from_hex(0x396cd8), colour_from_hex(0xffffff), colour_from_hex(0xffffff)};
}

Paint solid(Colour colour) {
  return [colour](float, float) { return colour; };
}

}  // namespace

RgbaImage draw_radio_mark(std::uint32_t size, MarkStyle style) {
  const Palette colours = palette_for(style);
  const float side = static_cast<float>(size);
  const float pixel = 1.0f / side;
  Canvas canvas(size);

  // The tile: a margin of whole pixels keeps its straight edges crisp.
  const float margin = std::round(0.06f * side) * pixel;
  const float half_side = 0.5f - margin;
  canvas.fill(rounded_square({0.5f, 0.5f}, half_side, 0.42f * half_side), [&](float x, float y) {
    return mix(colours.tile_top, colours.tile_bottom, (x + y) / 2.0f);
  });

  // At 8 pixels only a dot fits; up to 24 a straight stem replaces the A of the mast, which
  // would close up into a blot; from 48 a second pair of waves fits.
  if (size <= 8) {
    canvas.fill(circle({0.5f, 0.5f}, 1.25f * pixel), solid(colours.mast));
    return canvas.to_image();
  }
  const Point source{0.5f, 0.42f};
  const float line = std::max(0.065f, 1.5f * pixel);
  const float foot = 0.80f;
  if (size <= 24) {
    canvas.fill(stroke(source, {0.5f, foot}, 2.0f * pixel), solid(colours.mast));
  } else {
    const float spread = 0.14f;
    const float bar = 0.5f * (source.y + foot) + 0.06f;
    canvas.fill(unite({stroke(source, {0.5f - spread, foot}, line), stroke(source, {0.5f + spread, foot}, line),
                       stroke({0.5f - 0.55f * spread, bar}, {0.5f + 0.55f * spread, bar}, 0.8f * line)}),
                solid(colours.mast));
  }
  canvas.fill(circle(source, std::max(0.075f, 1.5f * pixel)), solid(colours.mast));

  constexpr float opening = 0.24f * std::numbers::pi_v<float>;
  const auto waves_at = [&](float radius) {
    return unite({arc(source, radius, 0.0f, opening, line), arc(source, radius, std::numbers::pi_v<float>, opening, line)});
  };
  canvas.fill(size >= 48 ? unite({waves_at(0.17f), waves_at(0.28f)}) : waves_at(0.24f), solid(colours.waves));
  return canvas.to_image();
}

}  // namespace velmora

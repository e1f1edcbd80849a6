// The application's artwork: a broadcast mast sending waves, on a rounded tile in the station's colours.
#pragma once

#include "resources/rgba_image.hpp"

#include <cstdint>

namespace velmora {

enum class MarkStyle {
  day,    // white mark on the blue-violet of the station's links and buttons
  night,  // white mast and cyan waves on the station's dark-scheme background
};

// Drawn afresh for each size rather than scaled: small sizes drop the outer waves and keep
// strokes at least a pixel and a half wide, so the mark stays legible at 16 pixels.
RgbaImage draw_radio_mark(std::uint32_t size, MarkStyle style);

}  // namespace velmora

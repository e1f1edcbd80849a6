// PNG files of 8-bit RGBA pictures, through libpng.
#pragma once

#include "resources/rgba_image.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace velmora {

// Colour type RGBA, 8 bits a channel, not interlaced. Throws std::runtime_error on failure.
std::vector<std::uint8_t> encode_png(const RgbaImage& image);

// Any PNG, converted to 8-bit straight-alpha RGBA. Throws std::runtime_error on a bad file.
RgbaImage decode_png(std::span<const std::uint8_t> file);

}  // namespace velmora

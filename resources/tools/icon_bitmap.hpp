// The bitmap form of an icon image: a 40-byte header, the colour pixels bottom-up, a 1-bit mask.
#pragma once

#include "resources/rgba_image.hpp"

#include <cstdint>
#include <vector>

namespace velmora {

// 32 bits a pixel: blue, green, red, straight alpha.
std::vector<std::uint8_t> encode_icon_bitmap32(const RgbaImage& image);

// 8 bits a pixel with a palette of 256 entries, for systems that show no alpha: pixels at least
// half opaque keep their colour, the others are left to the mask. Throws std::runtime_error when
// the picture has more than 256 colours.
std::vector<std::uint8_t> encode_icon_bitmap8(const RgbaImage& image);

}  // namespace velmora

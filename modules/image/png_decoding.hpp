// PNG files decoded to RGBA within the image bounds, through libpng.
#pragma once

#include "modules/image/image_bounds.hpp"

#include <cstdint>
#include <span>

namespace velmora {

// Whether the bytes begin as every PNG file does.
bool has_png_signature(std::span<const std::uint8_t> bytes);

// Any PNG, converted to 8-bit straight-alpha RGBA; colour space, gamma and text chunks are not
// read. Throws CommandFailure for a corrupt or truncated file ("corrupt PNG: ..."), one beyond the
// bounds, or one whose pixels would take more than `max_rgba_bytes`.
RgbaImage decode_png_image(std::span<const std::uint8_t> file, std::size_t max_rgba_bytes = kMaxRgbaImageBytes);

}  // namespace velmora

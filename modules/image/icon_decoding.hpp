// ICO files decoded to RGBA within the image bounds: the largest image of the file, stored as a
// PNG or as a bitmap with its mask.
#pragma once

#include "modules/image/image_bounds.hpp"

#include <cstdint>
#include <span>

namespace velmora {

// Throws CommandFailure for a corrupt or truncated file ("corrupt ICO: ..."), an image format
// not in use for icons, or an image beyond the bounds.
// `max_rgba_bytes` as for PNG.
RgbaImage decode_icon_image(std::span<const std::uint8_t> file, std::size_t max_rgba_bytes = kMaxRgbaImageBytes);

// One bitmap image of an icon file: a BITMAPINFOHEADER (or a later, longer header), a palette for
// 1, 4 and 8 bits a pixel, the colour rows bottom-up, then the 1-bit transparency mask.
// https://learn.microsoft.com/en-us/windows/win32/api/wingdi/ns-wingdi-bitmapinfoheader
RgbaImage decode_icon_bitmap(std::span<const std::uint8_t> bitmap, std::size_t max_rgba_bytes = kMaxRgbaImageBytes);

}  // namespace velmora

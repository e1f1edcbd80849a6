// Encoded images to RGBA: PNG and ICO, told apart by their first bytes.
#pragma once

#include "modules/image/image_bounds.hpp"

#include <cstdint>
#include <span>

namespace velmora {

// The one entry for every encoded picture a page hands over. Throws CommandFailure with a text for
// pages: input over kMaxEncodedImageBytes, a format other than PNG or ICO, a corrupt or truncated
// file, a picture beyond the bounds or whose pixels would take more than `max_rgba_bytes`.
RgbaImage decode_image(std::span<const std::uint8_t> bytes, std::size_t max_rgba_bytes = kMaxRgbaImageBytes);

// The refusal of an encoded file of `size` bytes, over kMaxEncodedImageBytes.
[[noreturn]] void refuse_large_image_file(std::uint64_t size);

}  // namespace velmora

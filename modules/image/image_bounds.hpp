// The bounds every picture the host holds for a page stays within.
#pragma once

#include "resources/rgba_image.hpp"

#include <cstddef>
#include <cstdint>

namespace velmora {

// 4096 x 4096 pixels (64 MiB of RGBA) at most, and at most 16384 on a side; checked before any
// pixel memory is taken, so a small file that claims a huge picture costs nothing.
inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxRgbaImage = std::uint64_t{4096} * 4096;

// An encoded image (PNG or ICO) is read from at most 16 MiB.
inline constexpr std::size_t kMaxEncodedImageBytes = std::size_t{16} * 1024 * 1024;

// The RGBA bytes of the largest picture within the bounds: what a decode may take unless told less.
inline constexpr std::size_t kMaxRgbaImageBytes = static_cast<std::size_t>(kMaxRgbaImage * 4);

// Throws CommandFailure unless a width x height picture has pixels and is within the bounds.
void check_image_size(std::uint64_t width, std::uint64_t height);

// Throws CommandFailure unless a width x height picture's RGBA fits in `room` bytes: the part of
// the page's held-image budget still free, checked before any pixel memory is taken.
void check_image_room(std::uint64_t width, std::uint64_t height, std::size_t room);

}  // namespace velmora

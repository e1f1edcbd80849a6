// How much image data a PNG's rows need, and whether its compressed image data stays within that:
// libpng inflates whatever follows the last row before it lets go, so a file whose data goes on
// past it is refused before libpng sees it.
#pragma once

#include <cstdint>
#include <span>

namespace velmora {

// The inflated bytes a picture's rows take, filter bytes included, over the seven passes of an
// interlaced one. `bits_per_pixel` is the channels times the bit depth.
[[nodiscard]] std::uint64_t png_image_data_size(std::uint32_t width, std::uint32_t height, unsigned bits_per_pixel,
                                                bool interlaced);

// Whether the file's IDAT chunks inflate to at most `limit` bytes. Inflating stops as soon as it
// passes the limit; damaged data counts as within it, for libpng to report.
[[nodiscard]] bool png_image_data_within(std::span<const std::uint8_t> file, std::uint64_t limit);

}  // namespace velmora

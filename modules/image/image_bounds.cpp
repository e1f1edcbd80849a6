// The one check of a picture's size, for pictures made from bytes and decoded alike.
#include "modules/image/image_bounds.hpp"

#include "bridge/dispatch/command_failure.hpp"

#include <string>

namespace velmora {

// Two refusals that throw on a picture's dimensions alone: one against fixed bounds, the other
// against the bytes the caller has left.
void check_image_size(std::uint64_t width, std::uint64_t height) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width == 0 || height == 0) throw CommandFailure("image has no pixels: " + size);
  // Sides are tested before the product, so it is formed only from sides up to 16384 and cannot
  // wrap; 16384 x 1024 just passes.
  if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxRgbaImage) {
    throw CommandFailure("image too large: " + size + " pixels; at most " + std::to_string(kMaxRgbaImage) +
                         " pixels (4096 x 4096) and " + std::to_string(kMaxImageSide) + " on a side");
  }
}

void check_image_room(std::uint64_t width, std::uint64_t height, std::size_t room) {
  // Run check_image_size first: unbounded sides could wrap this product. A room of exactly the
  // needed bytes is enough.
  const std::uint64_t needed = width * height * 4;
  if (needed > room) {
    throw CommandFailure("too much held: this image needs " + std::to_string(needed) + " bytes, " + std::to_string(room) +
                         " are left of what this page may hold; close resources no longer needed");
  }
}

}  // namespace velmora

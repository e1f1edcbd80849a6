// The one check of a picture's size, for pictures made from bytes and decoded alike.
#include "shell/modules/image/image_bounds.hpp"

#include "bridge/dispatch/command_failure.hpp"

#include <string>

namespace velmora {

void check_image_size(std::uint64_t width, std::uint64_t height) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width == 0 || height == 0) throw CommandFailure("image has no pixels: " + size);
  if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxRgbaImage) {
    throw CommandFailure("image too large: " + size + " pixels; at most " + std::to_string(kMaxRgbaImage) +
                         " pixels (4096 x 4096) and " + std::to_string(kMaxImageSide) + " on a side");
  }
}

}  // namespace velmora

// Chooses the decoder by signature, after the input's size is checked.
#include "modules/image/image_decoding.hpp"

#include "bridge/dispatch/command_failure.hpp"
#include "modules/image/icon_decoding.hpp"
#include "modules/image/png_decoding.hpp"

#include <string>

namespace velmora {

void refuse_large_image_file(std::uint64_t size) {
  throw CommandFailure("image file too large: " + std::to_string(size) + " bytes; at most " +
                       std::to_string(kMaxEncodedImageBytes));
}

RgbaImage decode_image(std::span<const std::uint8_t> bytes, std::size_t max_rgba_bytes) {
  if (bytes.size() > kMaxEncodedImageBytes) refuse_large_image_file(bytes.size());
  if (has_png_signature(bytes)) return decode_png_image(bytes, max_rgba_bytes);
  // The icon file's header: reserved 0, type 1 (icon), both 16-bit little-endian.
  if (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0) {
    return decode_icon_image(bytes, max_rgba_bytes);
  }
  throw CommandFailure("unsupported image format: expected PNG or ICO");
}

}  // namespace velmora

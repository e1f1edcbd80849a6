// The .ico container: a directory of images, each kept whole (a PNG file, or a bitmap with its mask).
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace velmora {

struct IconFileImage {
  std::uint32_t width = 0;  // 1 to 256; the directory writes 256 as 0
  std::uint32_t height = 0;
  std::uint16_t bits_per_pixel = 0;
  std::vector<std::uint8_t> bytes;
};

struct IconFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Keeps the file's order. Throws IconFileError when the file is not a well-formed icon file.
std::vector<IconFileImage> read_icon_file(std::span<const std::uint8_t> file);

// Images follow the directory in the given order; colour count and reserved bytes are 0.
std::vector<std::uint8_t> write_icon_file(std::span<const IconFileImage> images);

}  // namespace velmora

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

// One directory entry, its image left in place inside the file.
struct IconFileEntry {
  std::uint32_t width = 0;  // 1 to 256
  std::uint32_t height = 0;
  std::uint16_t bits_per_pixel = 0;
  std::span<const std::uint8_t> bytes;  // within the file that was read
};

// The directory alone, copying no image: entries may overlap, so copies of them all could be far
// larger than the file. Keeps the file's order. Throws IconFileError when the file is not a
// well-formed icon file.
std::vector<IconFileEntry> read_icon_directory(std::span<const std::uint8_t> file);

// The directory with a copy of each image. Throws IconFileError as read_icon_directory.
std::vector<IconFileImage> read_icon_file(std::span<const std::uint8_t> file);

// Images follow the directory in the given order; colour count and reserved bytes are 0.
std::vector<std::uint8_t> write_icon_file(std::span<const IconFileImage> images);

}  // namespace velmora

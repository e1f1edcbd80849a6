// Reads and writes the .ico directory (header of 6 bytes, 16 bytes an entry) around the images.
#include "resources/icon_file.hpp"

#include "resources/little_endian.hpp"

#include <string>

namespace velmora {
namespace {

// Converts between the bytes of an .ico file and a list of images. Reading checks the header and
// each directory entry before handing out views of the image data, and read_icon_file() copies
// those views into images that own their bytes. Writing lays down the header, then all entries,
// then the image data in the same order.
constexpr std::size_t header_size = 6;
constexpr std::size_t entry_size = 16;

// One byte cannot hold 256, so the format stores it as 0.
std::uint32_t dimension_from_byte(std::uint8_t value) { return value == 0 ? 256 : value; }

std::uint8_t dimension_to_byte(std::uint32_t value) {
  // 0 is refused because it would be read back as 256.
  if (value == 0 || value > 256) throw IconFileError("icon image size out of range: " + std::to_string(value));
  return static_cast<std::uint8_t>(value == 256 ? 0 : value);
}

}  // namespace

std::vector<IconFileEntry> read_icon_directory(std::span<const std::uint8_t> file) {
  if (file.size() < header_size) throw IconFileError("icon file shorter than its header");
  if (read_u16(file, 0) != 0 || read_u16(file, 2) != 1) throw IconFileError("not an icon file");
  const std::size_t count = read_u16(file, 4);
  if (count == 0) throw IconFileError("icon file holds no image");
  // For two images the directory ends at 6 + 2 * 16 = 38, so a shorter file is refused before any
  // entry is read.
  if (file.size() < header_size + count * entry_size) throw IconFileError("icon directory truncated");

  std::vector<IconFileEntry> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = header_size + i * entry_size;
    // Held in 64 bits so that offset + size cannot wrap: in 32 bits, 0xFFFFFFFF + 2 would become 1
    // and pass the bounds check.
    const std::uint64_t size = read_u32(file, at + 8);
    const std::uint64_t offset = read_u32(file, at + 12);
    if (size == 0 || offset + size > file.size()) {
      throw IconFileError("icon image " + std::to_string(i + 1) + " lies outside the file");
    }
    // The entry's bytes are a view into `file`, so the caller must keep the file's bytes alive
    // while using the entries.
    entries.push_back({dimension_from_byte(file[at]), dimension_from_byte(file[at + 1]), read_u16(file, at + 6),
                       file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size))});
  }
  return entries;
}

std::vector<IconFileImage> read_icon_file(std::span<const std::uint8_t> file) {
  std::vector<IconFileImage> images;
  for (const IconFileEntry& entry : read_icon_directory(file)) {
    images.push_back({entry.width, entry.height, entry.bits_per_pixel, {entry.bytes.begin(), entry.bytes.end()}});
  }
  return images;
}

std::vector<std::uint8_t> write_icon_file(std::span<const IconFileImage> images) {
  if (images.empty() || images.size() > 0xFFFF) throw IconFileError("an icon file holds 1 to 65535 images");
  std::vector<std::uint8_t> file;
  append_u16(file, 0);
  append_u16(file, 1);
  append_u16(file, static_cast<std::uint16_t>(images.size()));

  // Image data starts right after the directory. With two images the first lies at 38; if it has
  // 100 bytes, the second lies at 138.
  std::uint64_t offset = header_size + images.size() * entry_size;
  for (const IconFileImage& image : images) {
    file.push_back(dimension_to_byte(image.width));
    file.push_back(dimension_to_byte(image.height));
    file.push_back(0);  // colour count: 0 also for the paletted image, whose palette is full
    file.push_back(0);
    append_u16(file, 1);
    append_u16(file, image.bits_per_pixel);
    // Checked before the casts below, which would otherwise cut the size or offset to 32 bits.
    if (offset + image.bytes.size() > 0xFFFFFFFFu) throw IconFileError("icon file larger than 4 GiB");
    append_u32(file, static_cast<std::uint32_t>(image.bytes.size()));
    append_u32(file, static_cast<std::uint32_t>(offset));
    offset += image.bytes.size();
  }
  // Must keep the order of the loop above, because the offsets already written assume it.
  for (const IconFileImage& image : images) file.insert(file.end(), image.bytes.begin(), image.bytes.end());
  return file;
}

}  // namespace velmora

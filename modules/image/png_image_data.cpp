// Walks the file's chunks and inflates the image data into a small scratch buffer, counting.
#include "modules/image/png_image_data.hpp"

#include <zlib.h>

#include <array>
#include <cstddef>

namespace velmora {
namespace {

std::uint32_t read_u32_be(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) | (std::uint32_t{bytes[at + 2]} << 8) |
         bytes[at + 3];
}

std::uint64_t row_bytes(std::uint64_t pixels, unsigned bits_per_pixel) { return (pixels * bits_per_pixel + 7) / 8 + 1; }

// Adam7: where each pass starts and how far it steps, in rows and columns.
// https://www.w3.org/TR/png-3/#8Interlace
constexpr std::array<std::uint32_t, 7> kStartRow{0, 0, 4, 0, 2, 0, 1};
constexpr std::array<std::uint32_t, 7> kRowStep{8, 8, 8, 4, 4, 2, 2};
constexpr std::array<std::uint32_t, 7> kStartColumn{0, 4, 0, 2, 0, 1, 0};
constexpr std::array<std::uint32_t, 7> kColumnStep{8, 8, 4, 4, 2, 2, 1};

}  // namespace

std::uint64_t png_image_data_size(std::uint32_t width, std::uint32_t height, unsigned bits_per_pixel, bool interlaced) {
  if (!interlaced) return std::uint64_t{height} * row_bytes(width, bits_per_pixel);
  std::uint64_t total = 0;
  for (std::size_t pass = 0; pass < kStartRow.size(); ++pass) {
    if (width <= kStartColumn[pass] || height <= kStartRow[pass]) continue;  // an empty pass has no rows at all
    const std::uint64_t columns = (width - kStartColumn[pass] + kColumnStep[pass] - 1) / kColumnStep[pass];
    const std::uint64_t rows = (height - kStartRow[pass] + kRowStep[pass] - 1) / kRowStep[pass];
    total += rows * row_bytes(columns, bits_per_pixel);
  }
  return total;
}

bool png_image_data_within(std::span<const std::uint8_t> file, std::uint64_t limit) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return true;
  std::array<std::uint8_t, 65536> scratch;
  std::uint64_t inflated = 0;
  bool within = true;
  bool ended = false;
  // Signature, then chunks of length, type, data and checksum.
  for (std::size_t at = 8; !ended && within && at + 12 <= file.size();) {
    const std::uint32_t length = read_u32_be(file, at);
    if (length > file.size() - at - 12) break;
    const bool image_data = file[at + 4] == 'I' && file[at + 5] == 'D' && file[at + 6] == 'A' && file[at + 7] == 'T';
    if (image_data) {
      stream.next_in = const_cast<std::uint8_t*>(file.data() + at + 8);  // zlib's API is not const; it only reads
      stream.avail_in = length;
      while (stream.avail_in > 0 && within) {
        stream.next_out = scratch.data();
        stream.avail_out = scratch.size();
        const int result = inflate(&stream, Z_NO_FLUSH);
        inflated += scratch.size() - stream.avail_out;
        within = inflated <= limit;
        if (result == Z_STREAM_END || (result != Z_OK && result != Z_BUF_ERROR)) {
          ended = true;
          break;
        }
        if (result == Z_BUF_ERROR && stream.avail_out != 0) break;
      }
    }
    at += std::size_t{length} + 12;
  }
  inflateEnd(&stream);
  return within;
}

}  // namespace velmora

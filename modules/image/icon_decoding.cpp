// Picks the icon file's largest image and decodes it; the bitmap form is read here, PNG by libpng.
#include "modules/image/icon_decoding.hpp"

#include "bridge/dispatch/command_failure.hpp"
#include "resources/icon_file.hpp"
#include "resources/little_endian.hpp"
#include "modules/image/png_decoding.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace velmora {
namespace {

[[noreturn]] void corrupt(const std::string& what) { throw CommandFailure("corrupt ICO: " + what); }

std::uint64_t row_bytes(std::uint64_t width, std::uint64_t bits_per_pixel) { return (width * bits_per_pixel + 31) / 32 * 4; }

// The colour of pixel x in a row of 1, 4, 8, 24 or 32 bits a pixel, as RGBA.
void read_pixel(std::span<const std::uint8_t> row, std::uint32_t x, std::uint16_t bits,
                std::span<const std::uint8_t> palette, std::uint8_t* out) {
  if (bits >= 24) {
    const std::uint8_t* bgr = &row[std::size_t{x} * (bits / 8)];
    out[0] = bgr[2];
    out[1] = bgr[1];
    out[2] = bgr[0];
    out[3] = bits == 32 ? bgr[3] : 255;
    return;
  }
  const std::size_t bit = std::size_t{x} * bits;
  const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
  // An index past a short palette is black, as Windows draws it.
  const std::uint8_t* bgrx = std::size_t{index} * 4 + 4 <= palette.size() ? &palette[std::size_t{index} * 4] : nullptr;
  out[0] = bgrx ? bgrx[2] : 0;
  out[1] = bgrx ? bgrx[1] : 0;
  out[2] = bgrx ? bgrx[0] : 0;
  out[3] = 255;
}

RgbaImage decode_bitmap(std::span<const std::uint8_t> bitmap, std::size_t max_rgba_bytes) {
  const std::uint32_t header_size = read_u32(bitmap, 0);
  if (header_size < 40 || header_size > bitmap.size()) corrupt("bitmap header of " + std::to_string(header_size) + " bytes");
  const auto width = static_cast<std::int32_t>(read_u32(bitmap, 4));
  const auto double_height = static_cast<std::int32_t>(read_u32(bitmap, 8));
  const std::uint16_t bits = read_u16(bitmap, 14);
  const std::uint32_t compression = read_u32(bitmap, 16);
  const std::uint32_t colours_used = read_u32(bitmap, 32);
  // A zero side is a picture with no pixels, whatever else the header says.
  if (width < 0 || double_height < 0) corrupt("bitmap of " + std::to_string(width) + " x " + std::to_string(double_height));
  if (width == 0 || double_height < 2) {
    check_image_size(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(double_height / 2));
  }
  if (compression != 0) throw CommandFailure("unsupported ICO image: compressed bitmap");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    throw CommandFailure("unsupported ICO image: " + std::to_string(bits) + " bits a pixel");
  }
  // The height covers the colour rows and the mask rows.
  const auto height = static_cast<std::uint32_t>(double_height / 2);
  check_image_size(static_cast<std::uint32_t>(width), height);
  check_image_room(static_cast<std::uint32_t>(width), height, max_rgba_bytes);

  const std::uint64_t palette_entries = bits > 8 ? 0 : (colours_used != 0 ? std::min<std::uint64_t>(colours_used, 1u << bits) : 1u << bits);
  const std::uint64_t colour_at = header_size + palette_entries * 4;
  const std::uint64_t colour_stride = row_bytes(static_cast<std::uint32_t>(width), bits);
  const std::uint64_t mask_at = colour_at + colour_stride * height;
  const std::uint64_t mask_stride = row_bytes(static_cast<std::uint32_t>(width), 1);
  if (mask_at > bitmap.size()) corrupt("bitmap pixels truncated");
  // Some writers leave the mask out of 32-bit images, whose alpha says it all.
  const bool has_mask = mask_at + mask_stride * height <= bitmap.size();
  if (!has_mask && bits != 32) corrupt("bitmap mask truncated");

  const std::span<const std::uint8_t> palette = bitmap.subspan(header_size, static_cast<std::size_t>(palette_entries * 4));
  RgbaImage pixels{static_cast<std::uint32_t>(width), height, {}};
  pixels.rgba.resize(std::size_t{pixels.width} * height * 4);
  bool any_alpha = false;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint32_t source_row = height - 1 - y;  // rows are stored bottom-up
    const auto colours = bitmap.subspan(static_cast<std::size_t>(colour_at + colour_stride * source_row),
                                        static_cast<std::size_t>(colour_stride));
    for (std::uint32_t x = 0; x < pixels.width; ++x) {
      std::uint8_t* out = &pixels.rgba[(std::size_t{y} * pixels.width + x) * 4];
      read_pixel(colours, x, bits, palette, out);
      any_alpha = any_alpha || (bits == 32 && out[3] != 0);
    }
  }
  // The mask decides transparency, except for a 32-bit image whose alpha channel is in use.
  if (has_mask && !(bits == 32 && any_alpha)) {
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::size_t row_at = static_cast<std::size_t>(mask_at + mask_stride * (height - 1 - y));
      for (std::uint32_t x = 0; x < pixels.width; ++x) {
        const bool transparent = (bitmap[row_at + x / 8] >> (7 - x % 8)) & 1u;
        pixels.rgba[(std::size_t{y} * pixels.width + x) * 4 + 3] = transparent ? 0 : 255;
      }
    }
  }
  return pixels;
}

}  // namespace

RgbaImage decode_icon_bitmap(std::span<const std::uint8_t> bitmap, std::size_t max_rgba_bytes) {
  try {
    return decode_bitmap(bitmap, max_rgba_bytes);
  } catch (const std::out_of_range&) {
    corrupt("bitmap header truncated");
  }
}

RgbaImage decode_icon_image(std::span<const std::uint8_t> file, std::size_t max_rgba_bytes) {
  std::vector<IconFileEntry> entries;
  try {
    entries = read_icon_directory(file);
  } catch (const IconFileError& error) {
    corrupt(error.what());
  } catch (const std::out_of_range&) {
    corrupt("icon directory truncated");
  }
  // The largest picture, and of equal sizes the one with the most colours, as a viewer shows it.
  const auto larger = [](const IconFileEntry& a, const IconFileEntry& b) {
    const std::uint64_t area_a = std::uint64_t{a.width} * a.height;
    const std::uint64_t area_b = std::uint64_t{b.width} * b.height;
    return area_a != area_b ? area_a < area_b : a.bits_per_pixel < b.bits_per_pixel;
  };
  const IconFileEntry& entry = *std::max_element(entries.begin(), entries.end(), larger);
  return has_png_signature(entry.bytes) ? decode_png_image(entry.bytes, max_rgba_bytes)
                                        : decode_icon_bitmap(entry.bytes, max_rgba_bytes);
}

}  // namespace velmora

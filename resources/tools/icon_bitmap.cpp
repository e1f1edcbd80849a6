// Both encodings share the header and the mask; only the colour part differs.
#include "icon_bitmap.hpp"

#include "resources/little_endian.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace velmora {
namespace {

bool transparent(const RgbaImage& image, std::uint32_t x, std::uint32_t y) { return image.pixel(x, y)[3] < 128; }

// The height covers the colour image and the mask together; every other field is left 0.
void append_header(std::vector<std::uint8_t>& out, const RgbaImage& image, std::uint16_t bits_per_pixel) {
  append_u32(out, 40);
  append_u32(out, image.width);
  append_u32(out, image.height * 2);
  append_u16(out, 1);
  append_u16(out, bits_per_pixel);
  out.resize(out.size() + 24, 0);
}

// One bit a pixel, set where the pixel is transparent; rows bottom-up, each padded to 32 bits.
void append_mask(std::vector<std::uint8_t>& out, const RgbaImage& image) {
  const std::size_t row_bytes = (image.width + 31) / 32 * 4;
  for (std::uint32_t row = image.height; row-- > 0;) {
    const std::size_t start = out.size();
    out.resize(start + row_bytes, 0);
    for (std::uint32_t x = 0; x < image.width; ++x) {
      if (transparent(image, x, row)) out[start + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
}

void require_square(const RgbaImage& image) {
  if (image.width == 0 || image.width != image.height || image.width > 256) {
    throw std::runtime_error("icon bitmaps are square, 1 to 256 pixels");
  }
}

}  // namespace

std::vector<std::uint8_t> encode_icon_bitmap32(const RgbaImage& image) {
  require_square(image);
  std::vector<std::uint8_t> out;
  append_header(out, image, 32);
  for (std::uint32_t row = image.height; row-- > 0;) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.pixel(x, row);
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  append_mask(out, image);
  return out;
}

std::vector<std::uint8_t> encode_icon_bitmap8(const RgbaImage& image) {
  require_square(image);
  if (image.width % 4 != 0) throw std::runtime_error("8-bit icon bitmaps here need a width that fills whole 32-bit rows");

  // Entry 0 stays black for the masked pixels; the picture's own colours follow in order of appearance.
  std::vector<std::array<std::uint8_t, 3>> palette{{0, 0, 0}};
  std::vector<std::uint8_t> indices;
  for (std::uint32_t row = image.height; row-- > 0;) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      if (transparent(image, x, row)) {
        indices.push_back(0);
        continue;
      }
      const std::uint8_t* p = image.pixel(x, row);
      const std::array<std::uint8_t, 3> colour{p[0], p[1], p[2]};
      auto found = std::find(palette.begin() + 1, palette.end(), colour);
      if (found == palette.end()) {
        if (palette.size() == 256) throw std::runtime_error("picture has more than 256 colours");
        found = palette.insert(palette.end(), colour);
      }
      indices.push_back(static_cast<std::uint8_t>(found - palette.begin()));
    }
  }

  std::vector<std::uint8_t> out;
  append_header(out, image, 8);
  for (std::size_t i = 0; i < 256; ++i) {
    const std::array<std::uint8_t, 3> colour = i < palette.size() ? palette[i] : std::array<std::uint8_t, 3>{};
    out.insert(out.end(), {colour[2], colour[1], colour[0], 0});
  }
  out.insert(out.end(), indices.begin(), indices.end());
  append_mask(out, image);
  return out;
}

}  // namespace velmora

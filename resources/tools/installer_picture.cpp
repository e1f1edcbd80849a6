// Draws the installer's side picture (its welcome and finish pages): the program's mark on the
// blue-violet of its icon, as the 164 x 314 24-bit bitmap that the installer's pages show.
#include "canvas.hpp"
#include "radio_mark.hpp"
#include "resources/file_bytes.hpp"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

using namespace velmora;

// The size the installer's Modern UI lays the picture out at (MUI_WELCOMEFINISHPAGE_BITMAP).
constexpr std::uint32_t kWidth = 164;
constexpr std::uint32_t kHeight = 314;
constexpr std::uint32_t kMarkSize = 112;
constexpr std::uint32_t kMarkTop = 48;

void put_le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint8_t channel(float value) { return static_cast<std::uint8_t>(value * 255.0F + 0.5F); }

// A bottom-up 24-bit BMP (BITMAPFILEHEADER, BITMAPINFOHEADER); rows padded to four bytes.
// https://learn.microsoft.com/windows/win32/gdi/bitmap-storage
std::vector<std::uint8_t> side_picture() {
  const Colour top = colour_from_hex(0x646cff);
  const Colour bottom = colour_from_hex(0x396cd8);
  const RgbaImage mark = draw_radio_mark(kMarkSize, MarkStyle::night);
  const std::uint32_t mark_left = (kWidth - kMarkSize) / 2;
  const std::uint32_t row_bytes = (kWidth * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  put_le(out, 14 + 40 + row_bytes * kHeight, 4);
  put_le(out, 0, 4);
  put_le(out, 14 + 40, 4);
  put_le(out, 40, 4);
  put_le(out, kWidth, 4);
  put_le(out, kHeight, 4);
  put_le(out, 1, 2);
  put_le(out, 24, 2);
  put_le(out, 0, 4);  // BI_RGB
  put_le(out, row_bytes * kHeight, 4);
  put_le(out, 2835, 4);  // 72 dpi
  put_le(out, 2835, 4);
  put_le(out, 0, 4);
  put_le(out, 0, 4);
  for (std::uint32_t row = kHeight; row-- > 0;) {
    const Colour background = mix(top, bottom, static_cast<float>(row) / (kHeight - 1));
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      Colour pixel = background;
      if (row >= kMarkTop && row < kMarkTop + kMarkSize && x >= mark_left && x < mark_left + kMarkSize) {
        const std::uint8_t* rgba = mark.pixel(x - mark_left, row - kMarkTop);
        const Colour ink{rgba[0] / 255.0F, rgba[1] / 255.0F, rgba[2] / 255.0F};
        pixel = mix(background, ink, rgba[3] / 255.0F);
      }
      out.push_back(channel(pixel.b));
      out.push_back(channel(pixel.g));
      out.push_back(channel(pixel.r));
    }
    for (std::uint32_t pad = kWidth * 3; pad < row_bytes; ++pad) out.push_back(0);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <picture.bmp>\n", argv[0]);
    return 2;
  }
  try {
    write_file_bytes(argv[1], side_picture());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "installer_picture: %s\n", error.what());
    return 1;
  }
  return 0;
}

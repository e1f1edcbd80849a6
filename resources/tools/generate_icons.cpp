// Draws the artwork and writes icons/icon.ico, icons/32x32.png and icons/512x512.png.
// Run on demand (the regenerate-icons target); the build uses the committed files.
#include "icon_bitmap.hpp"
#include "png_codec.hpp"
#include "radio_mark.hpp"
#include "resources/file_bytes.hpp"
#include "resources/icon_file.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

namespace {

using namespace velmora;

IconFileImage png_entry(const RgbaImage& image) {
  return {image.width, image.height, 32, encode_png(image)};
}

// The order is the icon file's contract with the executable's icon group and with the default
// window icon, which is made from the first image: it is not sorted by size.
std::vector<IconFileImage> icon_file_images() {
  std::vector<IconFileImage> images;
  images.push_back(png_entry(draw_radio_mark(256, MarkStyle::day)));
  images.push_back(png_entry(draw_radio_mark(256, MarkStyle::night)));
  for (std::uint32_t size : {128u, 96u, 80u, 72u, 16u, 20u, 24u, 30u, 32u, 36u, 40u, 48u, 60u, 64u}) {
    images.push_back({size, size, 32, encode_icon_bitmap32(draw_radio_mark(size, MarkStyle::day))});
  }
  images.push_back({8, 8, 8, encode_icon_bitmap8(draw_radio_mark(8, MarkStyle::day))});
  return images;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <icons folder>\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    write_file_bytes(folder / "icon.ico", write_icon_file(icon_file_images()));
    write_file_bytes(folder / "32x32.png", encode_png(draw_radio_mark(32, MarkStyle::day)));
    write_file_bytes(folder / "512x512.png", encode_png(draw_radio_mark(512, MarkStyle::day)));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "generate_icons: %s\n", error.what());
    return 1;
  }
  return 0;
}

// Build step: decodes the icon file's first image and writes it as constant data, the default
// window icon's pixels, so the program carries them without reading any file at start-up.
#include "png_codec.hpp"
#include "resources/file_bytes.hpp"
#include "resources/icon_file.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

using namespace velmora;

// The first image must be the 256-pixel RGBA PNG that the executable's icon group also shows;
// anything else means the icon file was replaced by hand with a different layout.
void require_window_icon_png(const IconFileImage& image) {
  constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto& bytes = image.bytes;
  if (bytes.size() < 33 || !std::equal(signature.begin(), signature.end(), bytes.begin())) {
    throw std::runtime_error("the icon file's first image is not a PNG");
  }
  const auto big_endian_u32 = [&](std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
  };
  const bool rgba8 = bytes[24] == 8 && bytes[25] == 6 && bytes[28] == 0;
  if (big_endian_u32(16) != 256 || big_endian_u32(20) != 256 || !rgba8) {
    throw std::runtime_error("the icon file's first image is not a 256 x 256 8-bit RGBA PNG without interlacing");
  }
}

std::string source_text(const RgbaImage& image) {
  std::string text =
      "// Generated at build time from icons/icon.ico (its first image) by embed_window_icon; do not edit.\n"
      "#include \"resources/window_icon.hpp\"\n\n"
      "namespace velmora {\nnamespace {\n\n"
      "alignas(4) constexpr std::uint8_t pixels[" + std::to_string(image.rgba.size()) + "] = {";
  for (std::size_t i = 0; i < image.rgba.size(); ++i) {
    text += i % 32 == 0 ? "\n" : "";
    text += std::to_string(image.rgba[i]) + ",";
  }
  text += "\n};\n\n}  // namespace\n\n"
          "WindowIcon default_window_icon() { return {pixels, " + std::to_string(image.width) + ", " +
          std::to_string(image.height) + "}; }\n\n}  // namespace velmora\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <icon.ico> <output.cpp>\n", argv[0]);
    return 2;
  }
  try {
    const std::vector<IconFileImage> images = read_icon_file(read_file_bytes(argv[1]));
    require_window_icon_png(images.front());
    const std::string text = source_text(decode_png(images.front().bytes));
    write_file_bytes(argv[2], std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "embed_window_icon: %s: %s\n", argv[1], error.what());
    return 1;
  }
  return 0;
}

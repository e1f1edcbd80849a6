// libpng's simplified interface: it reports errors through the image record instead of longjmp,
// which would skip C++ destructors. The header is read first, so the size is checked before the
// pixel buffer exists.
#include "shell/modules/image/png_decoding.hpp"

#include "bridge/dispatch/command_failure.hpp"

#include <png.h>

#include <algorithm>
#include <array>
#include <string>

namespace velmora {
namespace {

// png_image_free may be called again after libpng freed the record itself.
struct PngRecord {
  png_image image{};
  PngRecord() { image.version = PNG_IMAGE_VERSION; }
  ~PngRecord() { png_image_free(&image); }
  PngRecord(const PngRecord&) = delete;
  PngRecord& operator=(const PngRecord&) = delete;
};

[[noreturn]] void fail(const png_image& image) { throw CommandFailure(std::string("corrupt PNG: ") + image.message); }

}  // namespace

bool has_png_signature(std::span<const std::uint8_t> bytes) {
  constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

RgbaImage decode_png_image(std::span<const std::uint8_t> file) {
  PngRecord record;
  if (!png_image_begin_read_from_memory(&record.image, file.data(), file.size())) fail(record.image);
  check_image_size(record.image.width, record.image.height);
  record.image.format = PNG_FORMAT_RGBA;
  RgbaImage pixels{record.image.width, record.image.height, {}};
  pixels.rgba.resize(PNG_IMAGE_SIZE(record.image));
  if (!png_image_finish_read(&record.image, nullptr, pixels.rgba.data(), 0, nullptr)) fail(record.image);
  return pixels;
}

}  // namespace velmora

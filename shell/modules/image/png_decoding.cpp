// libpng's simplified interface: it reports errors through the image record instead of longjmp,
// which would skip C++ destructors. The header is read first, so the size is checked before the
// pixel buffer exists.
#include "shell/modules/image/png_decoding.hpp"

#include "bridge/dispatch/command_failure.hpp"

#include <png.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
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

std::uint32_t big_endian_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

// Width and height from the header chunk, which a PNG file has first, right after the signature.
std::optional<std::pair<std::uint32_t, std::uint32_t>> header_size(std::span<const std::uint8_t> file) {
  constexpr std::size_t kTypeAt = 12;
  constexpr std::size_t kEnd = 24;
  if (file.size() < kEnd || !std::equal(file.begin() + kTypeAt, file.begin() + kTypeAt + 4, "IHDR")) return {};
  return std::pair{big_endian_u32(file, 16), big_endian_u32(file, 20)};
}

}  // namespace

bool has_png_signature(std::span<const std::uint8_t> bytes) {
  constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

RgbaImage decode_png_image(std::span<const std::uint8_t> file) {
  // libpng calls a zero side a damaged header; to the page it is a picture with no pixels.
  if (const auto header = header_size(file); header && (header->first == 0 || header->second == 0)) {
    check_image_size(header->first, header->second);
  }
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

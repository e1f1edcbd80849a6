// libpng's simplified interface: it reports errors through the image record instead of longjmp,
// which would skip C++ destructors.
#include "png_codec.hpp"

#include <png.h>

#include <stdexcept>
#include <string>

namespace velmora {
namespace {

// Both directions pass a png_image record through the libpng calls; it carries size, format and
// error text, and fail turns that text into an exception.
[[noreturn]] void fail(const char* what, const png_image& image) {
  throw std::runtime_error(std::string(what) + ": " + image.message);
}

}  // namespace

std::vector<std::uint8_t> encode_png(const RgbaImage& image) {
  png_image record{};
  record.version = PNG_IMAGE_VERSION;
  record.width = image.width;
  record.height = image.height;
  record.format = PNG_FORMAT_RGBA;

  png_alloc_size_t size = 0;
  // Without a buffer the call only reports the size needed, which the second call then fills.
  if (!png_image_write_to_memory(&record, nullptr, &size, 0, image.rgba.data(), 0, nullptr)) fail("cannot encode PNG", record);
  std::vector<std::uint8_t> file(size);
  if (!png_image_write_to_memory(&record, file.data(), &size, 0, image.rgba.data(), 0, nullptr)) fail("cannot encode PNG", record);
  file.resize(size);
  return file;
}

RgbaImage decode_png(std::span<const std::uint8_t> file) {
  png_image record{};
  record.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&record, file.data(), file.size())) fail("cannot read PNG", record);
  // Set between the two read calls: it replaces the file's own format, so libpng converts, and
  // PNG_IMAGE_SIZE counts four bytes a pixel from it.
  record.format = PNG_FORMAT_RGBA;
  RgbaImage image{record.width, record.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(record))};
  if (!png_image_finish_read(&record, nullptr, image.rgba.data(), 0, nullptr)) {
    // Freed first because fail throws; the message is stored in the record itself and survives.
    png_image_free(&record);
    fail("cannot decode PNG", record);
  }
  return image;
}

}  // namespace velmora

// libpng's full reading interface, set up for untrusted files: only the chunks the picture needs
// are read (text, colour profiles and unknown chunks are skipped unread), ancillary chunks are
// bounded in number and size, and image data that would inflate past the last row is refused
// before libpng reads it (libpng would inflate all of it once the last row is in). libpng reports errors by longjmp, which
// would skip C++ destructors: the jump lands in run_decoder, whose frame holds no C++ object, and
// the record that owns libpng's state belongs to the caller.
#include "modules/image/png_decoding.hpp"

#include "bridge/dispatch/command_failure.hpp"
#include "modules/image/png_image_data.hpp"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <string>

namespace velmora {
namespace {

// Few and small: the chunks left to read (PLTE, tRNS) hold at most 1 KiB.
constexpr png_uint_32 kMaxAncillaryChunks = 64;
constexpr png_alloc_size_t kMaxChunkBytes = 64 * 1024;
constexpr std::uint64_t kImageDataSlack = 64 * 1024;

// Everything libpng's callbacks and the jump target touch; plain data, owned by the caller.
struct Decoder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const std::uint8_t* file = nullptr;
  std::size_t file_size = 0;
  std::size_t read_at = 0;
  std::array<char, 200> message{};
  std::size_t max_rgba_bytes = 0;
  RgbaImage* out = nullptr;

  Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() { png_destroy_read_struct(&png, &info, nullptr); }
};

void on_error(png_structp png, png_const_charp text) {
  auto* decoder = static_cast<Decoder*>(png_get_error_ptr(png));
  const std::size_t length = std::min(std::strlen(text), decoder->message.size() - 1);
  std::memcpy(decoder->message.data(), text, length);
  decoder->message[length] = '\0';
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep out, png_size_t count) {
  auto* decoder = static_cast<Decoder*>(png_get_io_ptr(png));
  if (count > decoder->file_size - decoder->read_at) png_error(png, "file truncated");
  std::memcpy(out, decoder->file + decoder->read_at, count);
  decoder->read_at += count;
}

// The header, the size checks (which may throw: from this frame, never through libpng's), the
// transforms to 8-bit straight RGBA, the pixel memory, then the rows. Kept out of run_decoder, so
// that no variable of its lives in the frame that setjmp saved; it holds nothing a jump out of it
// would have to destroy.
[[gnu::noinline]] void decode(Decoder& decoder) {
  png_structp png = decoder.png;
  png_infop info = decoder.info;
  png_set_read_fn(png, &decoder, read_bytes);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_chunk_cache_max(png, kMaxAncillaryChunks);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  check_image_size(width, height);
  check_image_room(width, height, decoder.max_rgba_bytes);
  const int colour = png_get_color_type(png, info);
  const unsigned bits_per_pixel = unsigned{png_get_channels(png, info)} * png_get_bit_depth(png, info);
  const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  // A little more than the rows need, for writers that leave a few bytes behind.
  const std::uint64_t most = png_image_data_size(width, height, bits_per_pixel, interlaced) + kImageDataSlack;
  if (!png_image_data_within(std::span(decoder.file, decoder.file_size), most)) {
    png_error(png, "image data goes on past the last row");
  }
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if ((colour & PNG_COLOR_MASK_ALPHA) == 0) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t stride = std::size_t{width} * 4;
  if (png_get_rowbytes(png, info) != stride) png_error(png, "unexpected row layout");

  RgbaImage& out = *decoder.out;
  out.width = width;
  out.height = height;
  out.rgba.assign(stride * height, 0);
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, out.rgba.data() + stride * y, nullptr);
  }
  // No png_read_end: the chunks after the image data play no part in the picture.
}

// False after a libpng error, its text in decoder.message.
bool run_decoder(Decoder& decoder) {
  if (setjmp(png_jmpbuf(decoder.png))) return false;
  decode(decoder);
  return true;
}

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

RgbaImage decode_png_image(std::span<const std::uint8_t> file, std::size_t max_rgba_bytes) {
  // libpng calls a zero side a damaged header; to the page it is a picture with no pixels.
  if (const auto header = header_size(file); header && (header->first == 0 || header->second == 0)) {
    check_image_size(header->first, header->second);
  }
  Decoder decoder;
  decoder.file = file.data();
  decoder.file_size = file.size();
  decoder.max_rgba_bytes = max_rgba_bytes;
  decoder.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoder, on_error, on_warning);
  decoder.info = decoder.png != nullptr ? png_create_info_struct(decoder.png) : nullptr;
  if (decoder.info == nullptr) throw CommandFailure("corrupt PNG: cannot start the decoder");
  RgbaImage pixels;
  decoder.out = &pixels;
  if (!run_decoder(decoder)) throw CommandFailure(std::string("corrupt PNG: ") + decoder.message.data());
  return pixels;
}

}  // namespace velmora

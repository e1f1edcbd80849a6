// The image module's five commands.
#include "shell/modules/image/image_module.hpp"

#include "bridge/dispatch/command_failure.hpp"
#include "bridge/dispatch/read_argument.hpp"
#include "shell/modules/image/image_decoding.hpp"
#include "shell/modules/resources/resources_module.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace velmora {
namespace {

// The file's bytes, read no further than one past kMaxEncodedImageBytes: the file's size is not
// trusted beforehand, since it may grow while it is read. A file found too large is refused with
// its size on the disk, which is what the user can check, not the bytes read before stopping.
RawBytes read_bounded(const std::string& path_text) {
  // The char8_t string makes the path take the text as UTF-8.
  const std::filesystem::path path(std::u8string(path_text.begin(), path_text.end()));
  std::error_code error;
  // Checked before opening, because opening a named pipe could block until something writes to it.
  if (!std::filesystem::is_regular_file(path, error)) {
    throw CommandFailure("cannot read " + path_text + ": " + (error ? error.message() : "not a regular file"));
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) throw CommandFailure("cannot read " + path_text + ": cannot open it");
  RawBytes bytes;
  std::array<char, 65536> chunk;
  // The size is tested between chunks, so the buffer may pass the limit by up to one chunk of
  // 65536 bytes before the loop ends.
  while (bytes.size() <= kMaxEncodedImageBytes && file) {
    file.read(chunk.data(), chunk.size());
    // The last read usually comes up short, and only gcount() bytes of the chunk are fresh; an
    // empty file adds none.
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + file.gcount());
  }
  // Reaching the end sets eofbit and failbit as well, so only bad() tells a real read error from a
  // finished file.
  if (file.bad()) throw CommandFailure("cannot read " + path_text + ": read error");
  if (bytes.size() > kMaxEncodedImageBytes) {
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // The file may have shrunk since it was read; taking the larger number keeps the reported size
    // above the limit.
    refuse_large_image_file(error ? bytes.size() : std::max<std::uintmax_t>(size, bytes.size()));
  }
  return bytes;
}

}  // namespace

ImageModule::ImageModule(std::shared_ptr<ResourceTable> resources, const DroppedFiles& dropped)
    : resources_(std::move(resources)), dropped_(dropped) {
  // Tests the member, since the parameter has already been moved from.
  if (!resources_) throw std::invalid_argument("image module needs the resource table");
}

// Returns false, leaving the responder untouched, only for a command name it does not know.
bool ImageModule::handle(CommandCall& call, Responder& responder) {
  const std::string_view command = call.cmd;
  if (command == "new") {
    answer_call(responder, [&] { responder.resolve(make_from_rgba(call)); });
  } else if (command == "from_bytes") {
    answer_call(responder, [&] {
      // The same limit as for a dropped file, so encoded pictures are bounded alike by either
      // route.
      const RawBytes bytes =
          *take(read_byte_list_argument(call, "bytes", Presence::required, "a sequence of bytes", kMaxEncodedImageBytes));
      responder.resolve(hold(decode_image(bytes)));
    });
  } else if (command == "from_path") {
    answer_call(responder, [&] { responder.resolve(read_from_path(call)); });
  } else if (command == "rgba") {
    // The pointer from held() lasts until resolve_bytes returns, so the pixels outlive a close of
    // the id meanwhile.
    answer_call(responder, [&] { responder.resolve_bytes(held(call)->pixels().rgba); });
  } else if (command == "size") {
    answer_call(responder, [&] {
      const RgbaImage& pixels = held(call)->pixels();
      responder.resolve({{"width", pixels.width}, {"height", pixels.height}});
    });
  } else {
    return false;
  }
  return true;
}

// All three creating commands end here. The picture becomes const, so later lookups can share it
// without copying.
ResourceTable::Id ImageModule::hold(RgbaImage pixels) {
  return resources_->add(std::make_shared<const HeldImage>(std::move(pixels)));
}

ResourceTable::Id ImageModule::make_from_rgba(const CommandCall& call) {
  RawBytes rgba = *take(read_byte_list_argument(call, "rgba", Presence::required, "a sequence of bytes",
                                                static_cast<std::size_t>(kMaxRgbaImage * 4)));
  const auto width = *take(read_integer_argument(call, "width", Presence::required, "a width from 1 to 16384", 1, kMaxImageSide));
  const auto height = *take(read_integer_argument(call, "height", Presence::required, "a height from 1 to 16384", 1, kMaxImageSide));
  // Two sides in range can still make too many pixels: 16384 x 16384 is refused, while 16384 x
  // 1024 equals the 4096 x 4096 limit and passes.
  check_image_size(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
  const auto needed = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
  // The match must be exact: a 2 x 3 image needs 24 bytes, so 23 and 25 are both refused.
  if (rgba.size() != needed) {
    throw CommandFailure("rgba holds " + std::to_string(rgba.size()) + " bytes, but a " + std::to_string(width) + " x " +
                         std::to_string(height) + " image needs " + std::to_string(needed) + " (4 a pixel)");
  }
  return hold({static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), std::move(rgba)});
}

ResourceTable::Id ImageModule::read_from_path(const CommandCall& call) {
  const std::string path = *take(read_argument(call, "path", Presence::required, "a string"));
  // Asked before the disk is touched, so the refusal reads the same whether or not the file
  // exists.
  if (!dropped_.contains(path)) {
    throw CommandFailure("refused to read " + path +
                         ": pages may read only files the user dropped on the window in this run");
  }
  return hold(decode_image(read_bounded(path)));
}

std::shared_ptr<const HeldImage> ImageModule::held(const CommandCall& call) const {
  const ResourceTable::Id id = read_resource_id(call);
  // The table is shared with other modules, so an id may name another kind of resource; the cast
  // then gives null.
  auto image = std::dynamic_pointer_cast<const HeldImage>(resources_->get(id));
  if (!image) throw CommandFailure("resource id " + std::to_string(id) + " is not an image");
  return image;
}

}  // namespace velmora

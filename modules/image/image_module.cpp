// The image module's five commands; the two that decode do so on a helper thread.
#include "modules/image/image_module.hpp"

#include "bridge/dispatch/command_failure.hpp"
#include "bridge/dispatch/read_argument.hpp"
#include "modules/image/image_decoding.hpp"
#include "modules/resources/resources_module.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace velmora {
namespace {

// The file's bytes, read no further than one past kMaxEncodedImageBytes: the file's size is not
// trusted beforehand, since it may grow while it is read. A file found too large is refused with
// its size on the disk, which is what the user can check, not the bytes read before stopping.
RawBytes read_bounded(const std::string& path_text) {
  const std::filesystem::path path(std::u8string(path_text.begin(), path_text.end()));
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    throw CommandFailure("cannot read " + path_text + ": " + (error ? error.message() : "not a regular file"));
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) throw CommandFailure("cannot read " + path_text + ": cannot open it");
  RawBytes bytes;
  std::array<char, 65536> chunk;
  while (bytes.size() <= kMaxEncodedImageBytes && file) {
    file.read(chunk.data(), chunk.size());
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + file.gcount());
  }
  if (file.bad()) throw CommandFailure("cannot read " + path_text + ": read error");
  if (bytes.size() > kMaxEncodedImageBytes) {
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    refuse_large_image_file(error ? bytes.size() : std::max<std::uintmax_t>(size, bytes.size()));
  }
  return bytes;
}

}  // namespace

// What the module's helper jobs reach again on the main thread, as long as the module lives.
struct ImageModule::Shared {
  std::shared_ptr<ResourceTable> resources;
  std::shared_ptr<const PageDocuments> documents;
  std::size_t pending_decodes = 0;

  // The decoded picture goes to the document that asked, if it is still there.
  ResourceTable::Id hold(const DocumentId& owner, RgbaImage pixels) const {
    if (!documents->is_current(owner)) throw CommandFailure("the page that asked for this image is gone");
    return resources->add(owner, std::make_shared<const HeldImage>(std::move(pixels)));
  }
};

namespace {

// What a decode on the helper thread ends with: the picture, or the failure text for the page.
struct DecodeOutcome {
  std::optional<RgbaImage> pixels;
  std::string failure;
};

DecodeOutcome decode_outcome(const std::function<RawBytes()>& read, std::size_t room) {
  try {
    return {decode_image(read(), room), {}};
  } catch (const CommandFailure& failure) {
    return {std::nullopt, failure.what()};
  } catch (const std::bad_alloc&) {
    return {std::nullopt, "not enough memory to decode the image"};
  } catch (const std::exception& failure) {
    return {std::nullopt, std::string("cannot decode the image: ") + failure.what()};
  }
}

}  // namespace

ImageModule::ImageModule(std::shared_ptr<ResourceTable> resources, const DroppedFiles& dropped,
                         std::shared_ptr<const PageDocuments> documents, PostToMainThread post)
    : shared_(std::make_shared<Shared>(Shared{std::move(resources), std::move(documents)})),
      dropped_(dropped),
      post_(std::move(post)),
      worker_(post_ ? std::make_unique<BackgroundWorker>() : nullptr) {
  if (!shared_->resources) throw std::invalid_argument("image module needs the resource table");
  if (!shared_->documents) throw std::invalid_argument("image module needs the record of documents");
}

ImageModule::~ImageModule() = default;

bool ImageModule::handle(CommandCall& call, Responder& responder) {
  const std::string_view command = call.cmd;
  if (command == "new") {
    answer_call(responder, [&] { responder.resolve(make_from_rgba(call)); });
  } else if (command == "from_bytes") {
    answer_call(responder, [&] {
      auto bytes = std::make_shared<RawBytes>(
          *take(read_byte_list_argument(call, "bytes", Presence::required, "a sequence of bytes", kMaxEncodedImageBytes)));
      decode_and_hold(call, responder, [bytes] { return std::move(*bytes); });
    });
  } else if (command == "from_path") {
    answer_call(responder, [&] {
      std::string path = *take(read_argument(call, "path", Presence::required, "a string"));
      if (!dropped_.contains(path)) {
        throw CommandFailure("refused to read " + path +
                             ": pages may read only files the user dropped on the window in this run");
      }
      decode_and_hold(call, responder, [path = std::move(path)] { return read_bounded(path); });
    });
  } else if (command == "rgba") {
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

// Decoding is bounded by the picture's size, but a large one still takes a noticeable time: on
// the helper thread it keeps the window answering. The room is what the document may still
// hold when it asks; the table checks again when the picture arrives.
void ImageModule::decode_and_hold(const CommandCall& call, Responder& responder, std::function<RawBytes()> read) {
  DocumentId owner = shared_->documents->caller(call);
  const std::size_t room = shared_->resources->room(owner.webview_label);
  if (!worker_) {
    DecodeOutcome outcome = decode_outcome(read, room);
    if (!outcome.pixels) throw CommandFailure(outcome.failure);
    responder.resolve(shared_->hold(owner, std::move(*outcome.pixels)));
    return;
  }
  if (shared_->pending_decodes >= kMaxPendingDecodes) {
    throw CommandFailure("too many images are being decoded: at most " + std::to_string(kMaxPendingDecodes) +
                         " at once; wait for one to finish");
  }
  ++shared_->pending_decodes;
  worker_->run([read = std::move(read), room, owner = std::move(owner), responder, post = post_,
                shared = std::weak_ptr<Shared>(shared_)]() mutable {
    auto outcome = std::make_shared<DecodeOutcome>(decode_outcome(read, room));
    read = nullptr;  // the encoded bytes go now, not when the main thread gets to the result
    post([outcome, owner = std::move(owner), responder, shared]() mutable {
      const std::shared_ptr<Shared> module = shared.lock();
      if (!module) return;  // the program is ending: no page is left to answer
      --module->pending_decodes;
      answer_call(responder, [&] {
        if (!outcome->pixels) throw CommandFailure(outcome->failure);
        responder.resolve(module->hold(owner, std::move(*outcome->pixels)));
      });
    });
  });
}

ResourceTable::Id ImageModule::make_from_rgba(const CommandCall& call) {
  RawBytes rgba = *take(read_byte_list_argument(call, "rgba", Presence::required, "a sequence of bytes",
                                                static_cast<std::size_t>(kMaxRgbaImage * 4)));
  const auto width = *take(read_integer_argument(call, "width", Presence::required, "a width from 1 to 16384", 1, kMaxImageSide));
  const auto height = *take(read_integer_argument(call, "height", Presence::required, "a height from 1 to 16384", 1, kMaxImageSide));
  check_image_size(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
  const auto needed = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
  if (rgba.size() != needed) {
    throw CommandFailure("rgba holds " + std::to_string(rgba.size()) + " bytes, but a " + std::to_string(width) + " x " +
                         std::to_string(height) + " image needs " + std::to_string(needed) + " (4 a pixel)");
  }
  return shared_->hold(shared_->documents->caller(call),
                       {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), std::move(rgba)});
}

std::shared_ptr<const HeldImage> ImageModule::held(const CommandCall& call) const {
  const ResourceTable::Id id = read_resource_id(call);
  auto image = std::dynamic_pointer_cast<const HeldImage>(shared_->resources->get(shared_->documents->caller(call), id));
  if (!image) throw CommandFailure("resource id " + std::to_string(id) + " is not an image");
  return image;
}

}  // namespace velmora

// The image module, "image": pictures made from RGBA bytes, decoded from PNG or ICO bytes, or read
// from a file the user dropped on the window, held for the calling document under resource ids
// until "resources|close" or until the document goes.
#pragma once

#include "bridge/dispatch/command_module.hpp"
#include "modules/background_worker.hpp"
#include "modules/dropped_files.hpp"
#include "modules/image/held_image.hpp"
#include "modules/page_documents.hpp"
#include "modules/resources/resource_table.hpp"

#include <functional>
#include <memory>

namespace velmora {

// What one document may hold at once, all its images together: 256 MiB of pixels.
inline constexpr std::size_t kHeldImagesBudget = std::size_t{256} * 1024 * 1024;

// Decodes waiting or running at once; each holds up to 16 MiB of encoded bytes.
inline constexpr std::size_t kMaxPendingDecodes = 4;

class ImageModule final : public CommandModule {
 public:
  // `resources` is shared with the resources module, which closes what this one makes.
  // `dropped` is the window shell's record of dropped files: from_path reads those files and no
  // others, so a website cannot read the listener's pictures by guessing paths. It must outlive
  // the module. `documents` says whether the document that asked for a decode is still there
  // when it ends. With `post`, from_bytes and from_path decode on a helper thread and settle on
  // the main thread; without it they decode at once.
  ImageModule(std::shared_ptr<ResourceTable> resources, const DroppedFiles& dropped,
              std::shared_ptr<const PageDocuments> documents, PostToMainThread post = {});
  ~ImageModule() override;

  [[nodiscard]] std::string_view name() const override { return "image"; }
  bool handle(CommandCall& call, Responder& responder) override;

 private:
  struct Shared;

  [[nodiscard]] ResourceTable::Id make_from_rgba(const CommandCall& call);
  void decode_and_hold(const CommandCall& call, Responder& responder, std::function<RawBytes()> read);
  [[nodiscard]] std::shared_ptr<const HeldImage> held(const CommandCall& call) const;

  std::shared_ptr<Shared> shared_;
  const DroppedFiles& dropped_;
  PostToMainThread post_;
  // Last, so that it goes first: its thread ends before what its jobs refer to.
  std::unique_ptr<BackgroundWorker> worker_;
};

}  // namespace velmora

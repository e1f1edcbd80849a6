// The image module, "image": pictures made from RGBA bytes, decoded from PNG or ICO bytes, or read
// from a file the user dropped on the window, held under resource ids until "resources|close".
#pragma once

#include "bridge/dispatch/command_module.hpp"
#include "shell/modules/dropped_files.hpp"
#include "shell/modules/image/held_image.hpp"
#include "shell/modules/resources/resource_table.hpp"

#include <memory>

namespace velmora {

// What pages may hold at once, all images together: 256 MiB of pixels.
inline constexpr std::size_t kHeldImagesBudget = std::size_t{256} * 1024 * 1024;

class ImageModule final : public CommandModule {
 public:
  // `resources` is shared with the resources module, which closes what this one makes.
  // `dropped` is the window shell's record of dropped files: from_path reads those files and no
  // others, so a website cannot read the listener's pictures by guessing paths. It must outlive
  // the module.
  ImageModule(std::shared_ptr<ResourceTable> resources, const DroppedFiles& dropped);

  [[nodiscard]] std::string_view name() const override { return "image"; }
  bool handle(CommandCall& call, Responder& responder) override;

 private:
  [[nodiscard]] ResourceTable::Id hold(RgbaImage pixels);
  [[nodiscard]] ResourceTable::Id make_from_rgba(const CommandCall& call);
  [[nodiscard]] ResourceTable::Id read_from_path(const CommandCall& call);
  [[nodiscard]] std::shared_ptr<const HeldImage> held(const CommandCall& call) const;

  std::shared_ptr<ResourceTable> resources_;
  const DroppedFiles& dropped_;
};

}  // namespace velmora

// The window shell's module "window": queries on a window named by label, and maximize toggling.
#pragma once

#include "bridge/dispatch/command_module.hpp"
#include "modules/window/window_host.hpp"

#include <memory>
#include <string_view>

namespace velmora {

class WindowModule final : public CommandModule {
 public:
  explicit WindowModule(std::shared_ptr<WindowHost> host);

  [[nodiscard]] std::string_view name() const override { return "window"; }

  // Recognises the queries and "internal_toggle_maximize"; the rest of the window vocabulary is
  // refused to every page by the permission table and is not carried out here.
  bool handle(CommandCall& call, Responder& responder) override;

  // Drag regions: elements that act like a title bar.
  [[nodiscard]] std::string_view page_script() const override;

 private:
  std::shared_ptr<WindowHost> host_;
};

}  // namespace velmora

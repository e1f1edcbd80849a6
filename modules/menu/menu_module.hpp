// The menu module, "menu": registered so that the modules stand in their usual order. The program
// has no menu and the permission table refuses every menu command, so it recognises none.
#pragma once

#include "bridge/dispatch/command_module.hpp"

namespace velmora {

class MenuModule final : public CommandModule {
 public:
  // Holds nothing: the program makes no menu.
  MenuModule() = default;

  [[nodiscard]] std::string_view name() const override { return "menu"; }
  bool handle(CommandCall&, Responder&) override { return false; }
};

}  // namespace velmora

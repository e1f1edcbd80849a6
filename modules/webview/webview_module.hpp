// The web-view module, "webview": registered so that the modules stand in their usual order. The
// permission table refuses every one of its commands to every page, so it recognises none.
#pragma once

#include "bridge/dispatch/command_module.hpp"

namespace velmora {

class WebviewModule final : public CommandModule {
 public:
  // Holds nothing: a web view of its own, its size or its zoom are not for pages to ask or change.
  WebviewModule() = default;

  [[nodiscard]] std::string_view name() const override { return "webview"; }
  bool handle(CommandCall&, Responder&) override { return false; }
};

}  // namespace velmora

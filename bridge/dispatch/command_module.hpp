// A named group of commands that registers with the bridge: the opener, and the window shell's own.
#pragma once

#include "bridge/dispatch/command_call.hpp"
#include "bridge/dispatch/responder.hpp"

#include <string_view>

namespace velmora {

class CommandModule {
 public:
  virtual ~CommandModule() = default;

  [[nodiscard]] virtual std::string_view name() const = 0;

  // Receives the call with its command part as `call.cmd`. Returns whether it recognised the
  // command; when it did, it settles the call (now or later) through `responder`.
  virtual bool handle(CommandCall& call, Responder& responder) = 0;

  // A script the window shell runs at the start of every document; empty for none.
  [[nodiscard]] virtual std::string_view page_script() const { return {}; }
};

}  // namespace velmora

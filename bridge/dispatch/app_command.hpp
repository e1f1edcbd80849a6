// The program's own commands (those not of a module): "greet".
#pragma once

#include "bridge/dispatch/command_bridge.hpp"
#include "bridge/dispatch/command_call.hpp"
#include "bridge/dispatch/responder.hpp"

#include <string>
#include <string_view>

namespace velmora {

[[nodiscard]] std::string greeting_for(std::string_view name);

// Returns whether it recognised the name; when it did, it has settled the call.
bool handle_app_command(CommandCall& call, Responder& responder);

// The names handle_app_command recognises, with it: the bridge refuses any other name unread.
[[nodiscard]] AppCommands app_commands();

}  // namespace velmora

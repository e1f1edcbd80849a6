// Splits module command names into module name and command part.
#include "bridge/dispatch/command_name.hpp"

namespace velmora {

// Tells module commands from application commands by prefix and cuts them at their bars without
// copying; the returned parts are views into the caller's text and stay valid only as long as it
// does.
bool is_module_command(std::string_view name) { return name.starts_with(kModuleCommandPrefix); }

std::optional<ModuleCommandName> split_module_command(std::string_view name) {
  if (!is_module_command(name)) return std::nullopt;
  std::string_view rest = name.substr(kModuleCommandPrefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return ModuleCommandName{rest, {}};
  std::string_view command = rest.substr(bar + 1);
  // Without a second bar, find gives npos and substr keeps everything; "a|b|c" yields module a,
  // command b.
  command = command.substr(0, command.find('|'));
  return ModuleCommandName{rest.substr(0, bar), command};
}

}  // namespace velmora

// The two kinds of command name: application commands and "plugin:<module>|<command>" module commands.
#pragma once

#include <optional>
#include <string_view>

namespace velmora {

inline constexpr std::string_view kModuleCommandPrefix = "plugin:";

// The bridge's own command for pulling channel data; the permission gate lets it through.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__channel__|fetch_chunk";

struct ModuleCommandName {
  std::string_view module;
  std::string_view command;  // empty when the name holds no "|"; text after a second "|" is dropped
};

[[nodiscard]] bool is_module_command(std::string_view name);

// Splits a module command name; nothing for an application command.
[[nodiscard]] std::optional<ModuleCommandName> split_module_command(std::string_view name);

}  // namespace velmora

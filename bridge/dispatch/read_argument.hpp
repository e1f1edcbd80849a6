// The one rule by which command handlers read a named text argument from a call's payload.
#pragma once

#include "bridge/dispatch/command_call.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace velmora {

enum class Presence { required, optional };

// The complete rejection text: "invalid args `{key}` for command `{command}`: {detail}".
struct ArgumentFailure {
  std::string text;
};

// The text, nothing for an absent optional argument, or the failure that ends the reading.
using TextArgument = std::variant<std::optional<std::string>, ArgumentFailure>;

[[nodiscard]] std::string invalid_args_text(std::string_view key, std::string_view command,
                                            std::string_view detail);

// Reads `key` of `call.payload` as text; `call.cmd` names the command in failure texts, and
// `expected` is the phrase that ends a type-mismatch detail ("a string", "a borrowed string").
[[nodiscard]] TextArgument read_argument(const CommandCall& call, std::string_view key,
                                         Presence presence, std::string_view expected);

}  // namespace velmora

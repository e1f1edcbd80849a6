// The one rule by which command handlers read a named argument from a call's payload: text,
// numbers, yes/no values, lists and records alike, with the same failure texts.
#pragma once

#include "bridge/dispatch/command_call.hpp"
#include "bridge/dispatch/command_failure.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora {

enum class Presence { required, optional };

// The complete rejection text: "invalid args `{key}` for command `{command}`: {detail}".
struct ArgumentFailure {
  std::string text;
};

// The value, nothing for an absent optional argument, or the failure that ends the reading.
template <typename T>
using Argument = std::variant<std::optional<T>, ArgumentFailure>;

using TextArgument = Argument<std::string>;

[[nodiscard]] std::string invalid_args_text(std::string_view key, std::string_view command,
                                            std::string_view detail);

// Every reader takes `key` from `call.payload`; `call.cmd` names the command in failure texts, and
// `expected` is the phrase that ends a type-mismatch detail ("invalid type: integer `7`, expected
// a string"). A JSON null counts as absent for an optional argument only.

// A JSON string.
[[nodiscard]] TextArgument read_argument(const CommandCall& call, std::string_view key,
                                         Presence presence, std::string_view expected);

// A JSON number of any kind.
[[nodiscard]] Argument<double> read_number_argument(const CommandCall& call, std::string_view key,
                                                    Presence presence, std::string_view expected);

// A JSON number without a fractional part, from `min` to `max`; 2.0 counts as 2, because page
// scripts have only one kind of number. Out of range: "invalid value: integer `N`, expected ...".
[[nodiscard]] Argument<std::int64_t> read_integer_argument(const CommandCall& call, std::string_view key,
                                                           Presence presence, std::string_view expected,
                                                           std::int64_t min, std::int64_t max);

// A JSON true or false.
[[nodiscard]] Argument<bool> read_bool_argument(const CommandCall& call, std::string_view key,
                                                Presence presence, std::string_view expected);

// A JSON array of strings; a wrong element is described as itself, "expected a string".
[[nodiscard]] Argument<std::vector<std::string>> read_text_list_argument(const CommandCall& call,
                                                                         std::string_view key, Presence presence,
                                                                         std::string_view expected);

// Bytes: the whole payload when the page sent raw bytes (an ArrayBuffer or typed array), else a
// JSON array of integers from 0 to 255 inside the record; at most `max_size` of them ("invalid
// length N, expected at most M bytes" beyond). On a raw-bytes call every other argument is read
// from the "headers" record of the call's options, where the page's script library puts them.
[[nodiscard]] Argument<RawBytes> read_byte_list_argument(const CommandCall& call, std::string_view key,
                                                         Presence presence, std::string_view expected,
                                                         std::size_t max_size);

// A JSON object.
[[nodiscard]] Argument<nlohmann::json> read_object_argument(const CommandCall& call, std::string_view key,
                                                            Presence presence, std::string_view expected);

// Any JSON value (null included, when the argument is required).
[[nodiscard]] Argument<nlohmann::json> read_json_argument(const CommandCall& call, std::string_view key,
                                                          Presence presence);

// For handlers that read several arguments in a row: the value, or CommandFailure with the text of
// the first failure, which ends the reading as the rule asks.
template <typename T>
[[nodiscard]] std::optional<T> take(Argument<T> argument) {
  if (auto* failure = std::get_if<ArgumentFailure>(&argument)) throw CommandFailure(failure->text);
  return std::get<std::optional<T>>(std::move(argument));
}

}  // namespace velmora

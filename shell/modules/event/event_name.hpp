// Which texts may name an event.
#pragma once

#include <string_view>

namespace velmora {

// A name is one or more ASCII letters, digits, "-", "/", ":" and "_"; "velmora://drag-drop" is one.
[[nodiscard]] bool is_valid_event_name(std::string_view name);

// The failure detail for a name that breaks the rule.
inline constexpr std::string_view kInvalidEventNameDetail =
    "event names may hold only letters, digits, `-`, `/`, `:` and `_`, and may not be empty";

}  // namespace velmora

// Which texts may name an event.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmora {

// The longest name: far above any real one, small enough that held listeners stay small.
inline constexpr std::size_t kMaxEventNameBytes = 256;

// A name is one to kMaxEventNameBytes ASCII letters, digits, "-", "/", ":" and "_";
// "velmora://drag-drop" is one.
[[nodiscard]] bool is_valid_event_name(std::string_view name);

// The failure detail for a name that breaks the rule.
inline constexpr std::string_view kInvalidEventNameDetail =
    "event names may hold only letters, digits, `-`, `/`, `:` and `_`, at most 256 of them, and may not be empty";

}  // namespace velmora

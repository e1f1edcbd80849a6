// The closed list of programs that "open" may hand an address to, by the name a page gives.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The launched program's name for a given name, lower-cased by Unicode rules before the lookup
// ("Google Chrome" gives "google-chrome"); nothing for a name outside the list.
[[nodiscard]] std::optional<std::string> launch_program_for(std::string_view given);

}  // namespace velmora

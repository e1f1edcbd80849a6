// The closed list of programs that "open" may hand an address to, by the name a page gives.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// A program that opens an address given to it, and what goes before the address on its command
// line: "gio" opens one only as "gio open <address>" (alone it prints its usage and opens nothing).
struct LaunchProgram {
  std::string program;
  std::string_view leading_argument;  // empty for none
};

// The launched program for a given name, lower-cased by Unicode rules before the lookup
// ("Google Chrome" gives "google-chrome"); nothing for a name outside the list.
[[nodiscard]] std::optional<LaunchProgram> launch_program_for(std::string_view given);

}  // namespace velmora

// Where the program's web process extension lives: beside the program, never anywhere else.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velmora {

// Looks in each folder of `candidates`, relative to the folder that holds the running program
// (/proc/self/exe), for `library`, and returns the first folder that holds it and that no other
// user could change: the folder, and every folder above it, is owned by root or by us and is
// writable by nobody else (a sticky folder excepted, where others cannot replace our entries).
// The engine loads every library of that folder into its web processes. Throws SetupError,
// saying what was wrong, when no candidate qualifies.
[[nodiscard]] std::string web_extension_folder(std::span<const std::string_view> candidates,
                                               std::string_view library);

}  // namespace velmora

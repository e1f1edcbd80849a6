// The operating system's secure random source: getrandom on Linux, BCryptGenRandom on Windows.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace velmora {

// Fills all of `out`, or returns false and sets `error` to the system's reason.
bool fill_secure_random(std::span<std::byte> out, std::string& error);

}  // namespace velmora

// The station's address and the Linux private origin, as the shell's tests use them.
#pragma once

#include <string_view>

namespace velmora {

inline constexpr std::string_view kStation = "https://velmora.radio/";
inline constexpr std::string_view kOrigin = "velmora://localhost";

}  // namespace velmora

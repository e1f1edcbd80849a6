// Addresses the web view itself will not open (a new window, a download) go to the external
// opener, under the same open scope as a page's "plugin:shell|open".
#pragma once

#include "bridge/dispatch/module_registry.hpp"

#include <span>
#include <string_view>

namespace velmora {

inline constexpr std::string_view kNewWindowSchemes[] = {"http:", "https:", "mailto:", "tel:"};
inline constexpr std::string_view kDownloadSchemes[] = {"http:", "https:"};

// Hands `address` to the "shell" module's "open" when it begins with one of `schemes` (lower case,
// as the engine reports addresses). Returns whether the opener accepted it; an address outside the
// open scope, or a program without the opener module, opens nothing.
bool open_outside(const ModuleRegistry& modules, std::string_view address,
                  std::span<const std::string_view> schemes);

}  // namespace velmora

// Addresses the web view itself will not open (a new window, a download) go to the external
// opener, under the same open scope as a page's "plugin:shell|open".
#pragma once

#include "bridge/dispatch/module_registry.hpp"

#include <span>
#include <string_view>

namespace velmora {

inline constexpr std::string_view kNewWindowSchemes[] = {"http:", "https:", "mailto:", "tel:"};
inline constexpr std::string_view kDownloadSchemes[] = {"http:", "https:"};

// Who caused a hand-over, as the engine reports it: the top-level document's address and the
// calling document's (empty for a frame the engine does not name).
struct HandoverCaller {
  std::string_view top_page;
  std::string_view caller;
  bool activated = false;  // the engine says a user activation made the request
};

enum class OutsideOpen {
  opened,
  over_budget,  // the caller's hand-over budget is spent (budgeted_opener.hpp)
  not_opened,   // not a listed scheme, outside the open scope, no opener, or the system refused
};

// Hands `address` to the "shell" module's "open", as a call of the caller's, when it begins with one
// of `schemes` (lower case, as the engine reports addresses).
OutsideOpen open_outside(const ModuleRegistry& modules, std::string_view address,
                         std::span<const std::string_view> schemes, HandoverCaller caller);

}  // namespace velmora

// The scripts the shell runs at the start of every document: the bridge, then the top-level ones.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct BridgeSettings {
  std::string_view invoke_key;
  std::string_view window_label;
  std::string_view webview_label;
};

// The bridge object's script with its settings in place: one function expression, which the
// backend calls with its transport in every document, frames included, before the page's own
// scripts (see bridge/page/bridge.js). The key exists only inside its closure.
[[nodiscard]] std::string bridge_script(const BridgeSettings& settings);

// A module's page script, enclosed in a function scope of its own.
[[nodiscard]] std::string module_script(std::string_view script);

// What runs after the bridge at the start of every top-level document: the global script API
// object when the configuration exposes it, then each module's script in registration order
// (empty ones are skipped).
[[nodiscard]] std::vector<std::string> document_start_scripts(
    bool expose_global_api, std::span<const std::string_view> module_scripts);

}  // namespace velmora

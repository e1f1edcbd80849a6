// The modules the application itself registers with the bridge: the external opener, "shell".
#pragma once

#include "bridge/dispatch/module_registry.hpp"
#include "bridge/opener/system_opener.hpp"

#include <nlohmann/json.hpp>

#include <string_view>

namespace velmora {

// `module_settings` is the configuration's module settings object, keyed by module name. Throws
// std::invalid_argument when a module's settings are missing or invalid (a fatal start-up error).
// The opener's link interception serves the pages of `station_host`.
[[nodiscard]] ModuleRegistry make_app_module_registry(const nlohmann::json& module_settings,
                                                      SystemOpener opener = make_system_opener(),
                                                      std::string_view station_host = {});

}  // namespace velmora

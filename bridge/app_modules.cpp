// Registers the application's own modules.
#include "bridge/app_modules.hpp"

#include "bridge/opener/shell_module.hpp"

#include <memory>
#include <stdexcept>

namespace velmora {

// Fills a registry with one ShellModule, built from the "shell" settings, the moved opener and the
// station host. Checking the settings first makes a missing entry raise std::invalid_argument
// instead of the JSON library's own exception.
ModuleRegistry make_app_module_registry(const nlohmann::json& module_settings, SystemOpener opener,
                                        std::string_view station_host) {
  if (!module_settings.is_object() || !module_settings.contains("shell")) {
    throw std::invalid_argument("module settings have no entry for \"shell\"");
  }
  ModuleRegistry registry;
  registry.add(std::make_shared<ShellModule>(module_settings.at("shell"), std::move(opener), station_host));
  return registry;
}

}  // namespace velmora

// Registering the standard modules in their fixed order.
#include "shell/modules/standard_modules.hpp"

#include "shell/modules/app/app_module.hpp"
#include "shell/modules/event/event_module.hpp"
#include "shell/modules/path/path_module.hpp"
#include "shell/modules/window/window_module.hpp"

#include <utility>

namespace velmora {

// Builds the registry in a fixed order, path, event, window and app, and only then adds the
// caller's app_modules, which are moved from; the config supplies the path module's identifier,
// and the hosts serve the event and window modules.
ModuleRegistry register_shell_modules(const AppContext& context, const StandardModuleHosts& hosts,
                                      ModuleRegistry app_modules) {
  ModuleRegistry registry;
  registry.add(std::make_shared<PathModule>(context.config.identifier, host_path_platform()));
  registry.add(std::make_shared<EventModule>(hosts.events));
  registry.add(std::make_shared<WindowModule>(hosts.windows));
  registry.add(std::make_shared<AppModule>(context.package_info));
  registry.add_all(std::move(app_modules));
  return registry;
}

}  // namespace velmora

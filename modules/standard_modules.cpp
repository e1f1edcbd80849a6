// Registering the standard modules in their fixed order.
#include "modules/standard_modules.hpp"

#include "modules/app/app_module.hpp"
#include "modules/event/event_module.hpp"
#include "modules/image/image_module.hpp"
#include "modules/menu/menu_module.hpp"
#include "modules/path/path_module.hpp"
#include "modules/resources/resources_module.hpp"
#include "modules/webview/webview_module.hpp"
#include "modules/window/window_module.hpp"

#include <stdexcept>

#include <utility>

namespace velmora {

// Builds the registry of modules a window shell offers to its pages. It checks the hosts first,
// then makes the one resource table, hooks the clean-up for departed documents onto the record of
// documents, and adds the modules in order. The application's own modules are moved in last,
// behind the standard ones.
ModuleRegistry register_shell_modules(const std::string& identifier, const PackageInfo& package_info,
                                      const StandardModuleHosts& hosts, ModuleRegistry app_modules) {
  // Checked up front because the pointer is dereferenced below for the image module. A missing
  // window host is left to WindowModule's constructor, which throws the same kind of exception.
  if (!hosts.dropped_files) throw std::invalid_argument("the image module needs the record of dropped files");
  if (!hosts.documents || !hosts.events) throw std::invalid_argument("the modules need the events and the documents");
  // Images are made by "image" and released by "resources": one table for both.
  auto resources = std::make_shared<ResourceTable>(kHeldImagesBudget);
  // What a document held goes with it: its listeners and its images.
  hosts.documents->on_document_gone([events = hosts.events](const DocumentId& gone) { events->forget_document(gone); });
  // The callback captures its own shared pointer, so the table lives as long as the callback is
  // kept, even if the modules go first.
  hosts.documents->on_document_gone([resources](const DocumentId& gone) { resources->forget_owner(gone); });
  ModuleRegistry registry;
  registry.add(std::make_shared<PathModule>(identifier, host_path_platform()));
  registry.add(std::make_shared<EventModule>(hosts.events, hosts.documents));
  registry.add(std::make_shared<WindowModule>(hosts.windows));
  registry.add(std::make_shared<WebviewModule>());
  registry.add(std::make_shared<AppModule>(package_info));
  registry.add(std::make_shared<ResourcesModule>(resources, hosts.documents));
  registry.add(std::make_shared<ImageModule>(resources, *hosts.dropped_files, hosts.documents, hosts.post_to_main_thread));
  registry.add(std::make_shared<MenuModule>());
  registry.add_all(std::move(app_modules));
  return registry;
}

}  // namespace velmora

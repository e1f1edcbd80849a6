// The window shell's standard modules, registered while the application is built.
#pragma once

#include "bridge/dispatch/module_registry.hpp"
#include "config/package_info.hpp"
#include "modules/background_worker.hpp"
#include "modules/dropped_files.hpp"
#include "modules/event/event_router.hpp"
#include "modules/page_documents.hpp"
#include "modules/window/window_host.hpp"

#include <memory>
#include <string>

namespace velmora {

// A backend's implementations of what the modules need from a window shell. The event router is
// made by the backend around its event sink, because the backend also emits through it (drops);
// the record of dropped files is filled by the backend and must outlive the modules. The backend
// tells `documents` when a web view's document goes; the modules let go of what it held.
// `post_to_main_thread` lets long work (decoding images) leave the main thread; empty, it stays.
struct StandardModuleHosts {
  std::shared_ptr<WindowHost> windows;
  std::shared_ptr<EventRouter> events;
  std::shared_ptr<DroppedFiles> dropped_files;
  std::shared_ptr<PageDocuments> documents;
  PostToMainThread post_to_main_thread = {};
};

// The standard modules in their fixed order (paths, events, windows, web views, application,
// resources, images, menus; no tray module), then the application's own modules (the opener
// "shell") beside them. The modules read two facts of the application: its identifier (the path
// module's folders) and its package information (the app module). Throws std::invalid_argument
// when a host is missing.
[[nodiscard]] ModuleRegistry register_shell_modules(const std::string& identifier, const PackageInfo& package_info,
                                                    const StandardModuleHosts& hosts, ModuleRegistry app_modules);

}  // namespace velmora

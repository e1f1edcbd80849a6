// The start-up operation, step by step: registrations, the application context, build, run.
#include "app/startup.hpp"

#include "shell/app_context.hpp"
#include "app/fatal_error.hpp"
#include "bridge/acl/capability.hpp"
#include "bridge/acl/permission_vocabulary.hpp"
#include "bridge/acl/url.hpp"
#include "bridge/app_modules.hpp"
#include "bridge/dispatch/app_command.hpp"
#include "frontend/embedded_assets.hpp"
#include "shell/window_shell.hpp"
#include "velmora/station.hpp"

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <variant>

namespace velmora {

int run_application() {
  // State "Assembling": nothing but constants so far, and nothing on screen.

  // 1. The registrations start from their defaults: no start-up hook, no menu, no window or page
  //    handlers, and a run-event handler that lets every event pass.
  AppRegistrations registrations;

  // 2. The external opener, module "shell". It reads its entry of the module settings now and
  //    compiles its open scope; settings it cannot use make the build fail. Its link interception
  //    serves the station's pages.
  const AppConfig& config = app_config();
  try {
    registrations.modules = make_app_module_registry(config.moduleSettings, make_system_opener(), kStationHost);
  } catch (const std::exception& failure) {
    return report_fatal(std::string(kRunFailedPrefix) + failure.what());
  }

  // 3. The program's own command handler, which knows "greet".
  registrations.commands = app_commands();

  // 4. The application context. Its parts are compiled in; the version text and the permission
  //    patterns are parsed here, and a failure would be a programming error.
  auto package_info = make_package_info(config);
  if (const auto* failure = std::get_if<std::string>(&package_info)) {
    return report_fatal("The package information does not parse: " + *failure);
  }
  if (config.build.devServerUrl && !parse_url(*config.build.devServerUrl)) {
    return report_fatal("The development server address does not parse: " + *config.build.devServerUrl);
  }
  std::shared_ptr<const PermissionTable> permissions;
  try {
    permissions = std::make_shared<const PermissionTable>(make_program_vocabulary(),
                                                          make_program_capability(kStationHost));
  } catch (const std::exception& failure) {
    return report_fatal(std::string("The permission table does not compile: ") + failure.what());
  }
  const AppContext context{
      .config = config,
      .assets = make_embedded_asset_store(),
      .default_window_icon = default_window_icon(),
      .package_info = std::get<PackageInfo>(std::move(package_info)),
      .permissions = std::move(permissions),
  };

  // 5. Build: the window shell opens the display and creates its event loop on this thread, and
  //    the bridge gets this run's invoke key. Without a display there is nothing to show.
  BuildResult built = build_window_shell(context, std::move(registrations));
  if (const auto* failure = std::get_if<std::string>(&built)) {
    return report_fatal(std::string(kRunFailedPrefix) + *failure);
  }
  WindowShell& shell = *std::get<std::unique_ptr<WindowShell>>(built);

  // 6. Run. "Starting": the loop's first turn creates the main window and its web view, which
  //    loads the start page; "Running" until the user closes the window; then "Exiting" with 0.
  //    A window or web view that cannot be set up ends the run as "Failed".
  const RunOutcome outcome = shell.run();
  if (outcome.setup_error) {
    return report_fatal("Failed to setup app: " + *outcome.setup_error);
  }
  return 0;
}

}  // namespace velmora

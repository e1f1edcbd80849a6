// The shell's modules are registered in their fixed order, with the application's beside them.
#include "config/app_config.hpp"
#include "modules/standard_modules.hpp"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Builds the shell's module registry from hosts that do nothing, because registration is under
// test and not what the commands answer. The application's own module goes in through a separate
// registry, and the combined names are compared in order.
struct NoWindows final : WindowHost {
  std::optional<WindowState> window_state(std::string_view) const override { return std::nullopt; }
  bool toggle_maximize(std::string_view) override { return false; }
  std::vector<Monitor> monitors() const override { return {}; }
  PhysicalPosition cursor_position() const override { return {}; }
};

struct NoPages final : EventSink {
  void deliver(std::string_view, std::string_view) override {}
};

struct Opener final : CommandModule {
  std::string_view name() const override { return "shell"; }
  bool handle(CommandCall&, Responder&) override { return false; }
};

TEST(StandardModules, RegisteredInTheirOrderWithNoTrayAndTheOpenerBeside) {
  auto package = make_package_info(app_config());
  // Stops the test here if package_info could not be made, since std::get below would throw on the
  // other alternative.
  ASSERT_TRUE(std::holds_alternative<PackageInfo>(package));
  const PackageInfo& package_info = std::get<PackageInfo>(package);
  ModuleRegistry app_modules;
  app_modules.add(std::make_shared<Opener>());
  const StandardModuleHosts hosts{.windows = std::make_shared<NoWindows>(),
                                  .events = std::make_shared<EventRouter>(std::make_shared<NoPages>()),
                                  .dropped_files = std::make_shared<DroppedFiles>(),
                                  .documents = std::make_shared<PageDocuments>()};
  const ModuleRegistry registry = register_shell_modules(app_config().identifier, package_info, hosts, std::move(app_modules));
  // The application's "shell" comes after the shell's own modules, although it was added to its
  // registry first.
  EXPECT_EQ(registry.names(), (std::vector<std::string_view>{"path", "event", "window", "webview", "app", "resources",
                                                             "image", "menu", "shell"}));
  // With no hosts set, registration throws instead of returning a registry.
  EXPECT_THROW(register_shell_modules(app_config().identifier, package_info, StandardModuleHosts{}, {}), std::invalid_argument);
}

}  // namespace
}  // namespace velmora::testing

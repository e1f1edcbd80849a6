// The application module, "app": the program's name and version, and the window shell's version.
#pragma once

#include "config/package_info.hpp"
#include "bridge/dispatch/command_module.hpp"

#include <string>
#include <string_view>

namespace velmora {

// The version of the window shell's page interface (its modules and the global script API), which
// pages can test for; it changes when a command or a wrapper changes, not with the program.
inline constexpr std::string_view kWindowShellVersion = "1.1.0";

class AppModule final : public CommandModule {
 public:
  // `package` is the package information record of the AppContext; the module keeps the two texts
  // it answers with.
  explicit AppModule(const PackageInfo& package);

  [[nodiscard]] std::string_view name() const override { return "app"; }
  bool handle(CommandCall& call, Responder& responder) override;

 private:
  std::string name_;
  std::string version_;
};

}  // namespace velmora

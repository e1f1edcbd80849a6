// The path module, "path": the desktop's standard folders and the platform's path rules, as text.
// Nothing here reads or creates a file or folder.
#pragma once

#include "bridge/dispatch/command_module.hpp"
#include "modules/path/standard_folders.hpp"

#include <string>

namespace velmora {

class PathModule final : public CommandModule {
 public:
  // `identifier` is the application's ("qz.velmora.radio"): it names the per-application folders
  // ("app_config", "app_data", ...). `platform` is host_path_platform() in the program; tests pass
  // their own rules, folders and current directory.
  PathModule(std::string identifier, PathPlatform platform);

  [[nodiscard]] std::string_view name() const override { return "path"; }
  bool handle(CommandCall& call, Responder& responder) override;

 private:
  [[nodiscard]] std::string resolve_directory(const CommandCall& call) const;
  [[nodiscard]] std::string folder_path(std::string_view directory) const;

  std::string identifier_;
  PathPlatform platform_;
};

}  // namespace velmora

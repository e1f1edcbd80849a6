// What the application says about itself to the shell's modules: name, version, authors.
#pragma once

#include "config/app_config.hpp"
#include "config/version_number.hpp"

#include <string>
#include <variant>

namespace velmora {

struct PackageInfo {
  std::string name;
  VersionNumber version;
  std::string authors;
  std::string description;
  std::string packageName;
};

// Built from the configuration record; fails only when its version text does not parse.
std::variant<PackageInfo, std::string> make_package_info(const AppConfig& config);

}  // namespace velmora

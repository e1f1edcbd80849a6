// Derives the package information record from the configuration record.
#include "config/package_info.hpp"

namespace velmora {

// Combines the record's name and version with fixed texts. A missing version counts as 0.0.0, a
// missing display name falls back to the identifier, and a parse failure is returned with a
// prefix.
std::variant<PackageInfo, std::string> make_package_info(const AppConfig& config) {
  VersionParse version = parse_version(config.version.value_or("0.0.0"));
  if (auto* error = std::get_if<std::string>(&version)) return "invalid version: " + *error;

  PackageInfo info;
  info.name = config.displayName.value_or(config.identifier);
  info.version = std::get<VersionNumber>(std::move(version));
  info.authors = "The Velmora Radio developers";
  info.description = "Velmora Radio";
  info.packageName = "velmora_radio";
  return info;
}

}  // namespace velmora

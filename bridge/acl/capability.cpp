// The program's one capability.
#include "bridge/acl/capability.hpp"

namespace velmora {

// Builds the whole grant from fixed names, the default sets of eight modules and one shell
// permission; PermissionTable looks them up later and throws on a name the vocabulary lacks.
Capability make_program_capability(std::string_view station_host) {
  Capability capability;
  capability.identifier = "default";
  capability.windows = {"main"};
  capability.local = true;
  capability.remote_urls = {"https://" + std::string(station_host)};
  for (const char* module : {"app", "event", "image", "menu", "path", "resources", "tray", "window"}) {
    capability.permissions.push_back({module, "default"});
  }
  capability.permissions.push_back({"shell", "allow-open"});
  return capability;
}

}  // namespace velmora

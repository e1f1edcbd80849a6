// The program's one grant: which permissions the main window gets, for which pages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct PermissionRef {
  std::string module;
  std::string identifier;  // a permission or a permission set of that module
};

struct Capability {
  std::string identifier;
  std::vector<std::string> windows;   // window-label globs
  std::vector<std::string> webviews;  // web-view-label globs
  bool local = false;                 // granted to the program's own pages
  std::vector<std::string> remote_urls;  // URL pattern constructor strings of remote pages granted
  std::vector<PermissionRef> permissions;
};

// The main window, for local pages and for the station's website ("https://" + its host).
[[nodiscard]] Capability make_program_capability(std::string_view station_host);

}  // namespace velmora

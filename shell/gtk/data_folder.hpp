// The per-user folder that keeps the web view's profile between runs.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// GLib's user data folder (XDG_DATA_HOME, else ~/.local/share) joined with the identifier,
// created with any missing parents. Throws SetupError when it cannot be created.
[[nodiscard]] std::string ensure_data_folder(std::string_view identifier);

}  // namespace velmora

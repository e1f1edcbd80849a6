// What a shortcut file (.lnk) says, read from its bytes rather than through the shell, so that a
// test sees what the file holds whatever the shell implements.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velmora::testing {

// The shortcut's System.AppUserModel.ID, from its property store data block; nullopt when the
// file carries none (or is no shortcut).
[[nodiscard]] std::optional<std::wstring> shortcut_app_user_model_id(const std::filesystem::path& file);

}  // namespace velmora::testing

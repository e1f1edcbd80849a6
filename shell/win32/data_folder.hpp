// The per-user folder that keeps the web view's profile between runs, on Windows.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace velmora {

// The folder, or the description of why it could not be found or created.
using DataFolderResult = std::variant<std::filesystem::path, std::string>;

// The known folder for local application data (%LOCALAPPDATA%) joined with the application
// identifier, created with any missing parents.
[[nodiscard]] DataFolderResult resolve_data_folder(std::string_view identifier);

}  // namespace velmora

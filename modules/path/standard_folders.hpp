// The desktop's standard folders as the path module names them, and the platform seam that finds
// them: one small file per operating system, replaced by a table in tests.
#pragma once

#include "modules/path/path_rules.hpp"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The user's folders of the desktop; the per-application folders are built from these.
enum class StandardFolder {
  audio, cache, config, data, local_data, desktop, document, download, font, home, picture,
  public_share, runtime, template_files, video, temp,
};

// The names pages use, in lower snake case; "public" and "template" are words C++ reserves.
struct StandardFolderName {
  StandardFolder folder;
  std::string_view name;
};
inline constexpr std::array<StandardFolderName, 16> kStandardFolderNames{{
    {StandardFolder::audio, "audio"},
    {StandardFolder::cache, "cache"},
    {StandardFolder::config, "config"},
    {StandardFolder::data, "data"},
    {StandardFolder::local_data, "local_data"},
    {StandardFolder::desktop, "desktop"},
    {StandardFolder::document, "document"},
    {StandardFolder::download, "download"},
    {StandardFolder::font, "font"},
    {StandardFolder::home, "home"},
    {StandardFolder::picture, "picture"},
    {StandardFolder::public_share, "public"},
    {StandardFolder::runtime, "runtime"},
    {StandardFolder::template_files, "template"},
    {StandardFolder::video, "video"},
    {StandardFolder::temp, "temp"},
}};

// What the path module needs from the operating system.
struct PathPlatform {
  PathStyle style = PathStyle::posix;
  // The folder's absolute path, or nothing where the system has no such folder or does not say.
  std::function<std::optional<std::string>(StandardFolder)> folder;
  // The process's current directory, against which "resolve" makes relative paths absolute.
  std::function<std::string()> current_directory;
};

// The running system's rules and folders: standard_folders_linux.cpp or standard_folders_windows.cpp.
[[nodiscard]] PathPlatform host_path_platform();

}  // namespace velmora

// The standard folders on Linux, as the XDG base-directory and user-directory conventions name
// them; GLib reads the environment and ~/.config/user-dirs.dirs by those rules:
// https://docs.gtk.org/glib/func.get_user_special_dir.html
#include "modules/path/standard_folders.hpp"

#include <glib.h>

#include <memory>

namespace velmora {
namespace {

std::optional<std::string> text_of(const char* path) {
  if (path == nullptr || *path == '\0') return std::nullopt;
  return std::string(path);
}

std::optional<std::string> special(GUserDirectory directory) { return text_of(g_get_user_special_dir(directory)); }

std::optional<std::string> find_folder(StandardFolder folder) {
  switch (folder) {
    case StandardFolder::audio: return special(G_USER_DIRECTORY_MUSIC);
    case StandardFolder::cache: return text_of(g_get_user_cache_dir());
    case StandardFolder::config: return text_of(g_get_user_config_dir());
    // XDG has one data folder; it is local to the machine already.
    case StandardFolder::data:
    case StandardFolder::local_data: return text_of(g_get_user_data_dir());
    case StandardFolder::desktop: return special(G_USER_DIRECTORY_DESKTOP);
    case StandardFolder::document: return special(G_USER_DIRECTORY_DOCUMENTS);
    case StandardFolder::download: return special(G_USER_DIRECTORY_DOWNLOAD);
    case StandardFolder::font: {
      const std::unique_ptr<char, decltype(&g_free)> fonts(g_build_filename(g_get_user_data_dir(), "fonts", nullptr), g_free);
      return text_of(fonts.get());
    }
    case StandardFolder::home: return text_of(g_get_home_dir());
    case StandardFolder::picture: return special(G_USER_DIRECTORY_PICTURES);
    case StandardFolder::public_share: return special(G_USER_DIRECTORY_PUBLIC_SHARE);
    case StandardFolder::runtime: {
      // GLib falls back to the cache folder when XDG_RUNTIME_DIR is unset, but that folder is
      // neither private to the session nor emptied at log-out: better no runtime folder at all.
      return text_of(g_getenv("XDG_RUNTIME_DIR"));
    }
    case StandardFolder::template_files: return special(G_USER_DIRECTORY_TEMPLATES);
    case StandardFolder::video: return special(G_USER_DIRECTORY_VIDEOS);
    case StandardFolder::temp: return text_of(g_get_tmp_dir());
  }
  return std::nullopt;
}

std::string current_directory() {
  const std::unique_ptr<char, decltype(&g_free)> directory(g_get_current_dir(), g_free);
  return directory.get();
}

}  // namespace

PathPlatform host_path_platform() { return {PathStyle::posix, find_folder, current_directory}; }

}  // namespace velmora

// Resolving and creating the web view's data folder.
#include "shell/gtk/data_folder.hpp"

#include "shell/gtk/glib_ptr.hpp"
#include "shell/policy/setup_error.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

namespace velmora {

std::string ensure_data_folder(std::string_view identifier) {
  const std::string name(identifier);
  const GCharPtr path(g_build_filename(g_get_user_data_dir(), name.c_str(), nullptr));
  // The profile holds cookies and storage of the user's session: readable by the user alone.
  if (g_mkdir_with_parents(path.get(), 0700) != 0) {
    const int error = errno;
    throw SetupError("cannot create the data folder " + std::string(path.get()) + ": " +
                     std::strerror(error));
  }
  return path.get();
}

}  // namespace velmora

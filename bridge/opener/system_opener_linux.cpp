// Opens addresses on Linux: the handler GIO has for the address's scheme, or a launched program
// spawned without a shell; either way the address is the program's one argument.
#include "bridge/opener/system_opener.hpp"

#include <gio/gio.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace velmora {
namespace {

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFree {
  void operator()(gchar* text) const { g_free(text); }
};

// The errno behind a GLib error, where GLib documents one: each G_SPAWN_ERROR code names the
// errno that exec failed with, and g_io_error_from_errno() lists the G_IO_ERROR counterparts.
// https://docs.gtk.org/glib/error.SpawnError.html, https://docs.gtk.org/gio/enum.IOErrorEnum.html
int errno_behind(const GError& error) {
  using Pair = std::pair<int, int>;
  static constexpr std::array kSpawnErrors{
      Pair{G_SPAWN_ERROR_ACCES, EACCES},      Pair{G_SPAWN_ERROR_PERM, EPERM},
      Pair{G_SPAWN_ERROR_TOO_BIG, E2BIG},     Pair{G_SPAWN_ERROR_NOEXEC, ENOEXEC},
      Pair{G_SPAWN_ERROR_NAMETOOLONG, ENAMETOOLONG}, Pair{G_SPAWN_ERROR_NOENT, ENOENT},
      Pair{G_SPAWN_ERROR_NOMEM, ENOMEM},      Pair{G_SPAWN_ERROR_NOTDIR, ENOTDIR},
      Pair{G_SPAWN_ERROR_LOOP, ELOOP},        Pair{G_SPAWN_ERROR_TXTBUSY, ETXTBSY},
      Pair{G_SPAWN_ERROR_IO, EIO},            Pair{G_SPAWN_ERROR_NFILE, ENFILE},
      Pair{G_SPAWN_ERROR_MFILE, EMFILE},      Pair{G_SPAWN_ERROR_INVAL, EINVAL},
      Pair{G_SPAWN_ERROR_ISDIR, EISDIR},      Pair{G_SPAWN_ERROR_LIBBAD, ELIBBAD},
  };
  static constexpr std::array kIoErrors{
      Pair{G_IO_ERROR_NOT_FOUND, ENOENT},        Pair{G_IO_ERROR_EXISTS, EEXIST},
      Pair{G_IO_ERROR_IS_DIRECTORY, EISDIR},     Pair{G_IO_ERROR_NOT_DIRECTORY, ENOTDIR},
      Pair{G_IO_ERROR_NOT_EMPTY, ENOTEMPTY},     Pair{G_IO_ERROR_FILENAME_TOO_LONG, ENAMETOOLONG},
      Pair{G_IO_ERROR_INVALID_ARGUMENT, EINVAL}, Pair{G_IO_ERROR_PERMISSION_DENIED, EACCES},
      Pair{G_IO_ERROR_NO_SPACE, ENOSPC},         Pair{G_IO_ERROR_NOT_SUPPORTED, EOPNOTSUPP},
      Pair{G_IO_ERROR_TOO_MANY_LINKS, ELOOP},    Pair{G_IO_ERROR_READ_ONLY, EROFS},
      Pair{G_IO_ERROR_BUSY, EBUSY},              Pair{G_IO_ERROR_WOULD_BLOCK, EAGAIN},
      Pair{G_IO_ERROR_TIMED_OUT, ETIMEDOUT},     Pair{G_IO_ERROR_TOO_MANY_OPEN_FILES, EMFILE},
  };
  const auto find = [&error](const auto& table) {
    for (const auto& [code, number] : table) {
      if (error.code == code) return number;
    }
    return 0;
  };
  if (error.domain == G_SPAWN_ERROR) return find(kSpawnErrors);
  if (error.domain == G_IO_ERROR) return find(kIoErrors);
  return 0;
}

// The system's text and errno where an errno stands behind the failure; otherwise GLib's own
// text, with code 0: GLib's error codes are not the operating system's and must not pass for them.
OpenFailure failure_from(GError* raw) {
  const std::unique_ptr<GError, ErrorFree> error(raw);
  if (const int number = errno_behind(*error); number != 0) return {std::strerror(number), number};
  return {error->message != nullptr ? error->message : "unknown error", 0};
}

std::optional<OpenFailure> open_with_scheme_handler(const std::string& address) {
  // Only the scheme chooses the handler. GIO's own default-for-address lookup falls back, when no
  // handler is set for the scheme, to treating the address as a remote file: it asks the server
  // for a content type, on this thread, and launches whatever handles that type.
  const std::unique_ptr<gchar, GFree> scheme(g_uri_parse_scheme(address.c_str()));
  const std::unique_ptr<GAppInfo, ObjectUnref> handler(
      scheme ? g_app_info_get_default_for_uri_scheme(scheme.get()) : nullptr);
  // A handler that takes files but not addresses would get a local copy of the remote file.
  if (!handler || !g_app_info_supports_uris(handler.get())) {
    return OpenFailure{"No application is registered as handling this address", 0};
  }
  GList uris{const_cast<gchar*>(address.c_str()), nullptr, nullptr};
  GError* error = nullptr;
  if (g_app_info_launch_uris(handler.get(), &uris, nullptr, &error)) return std::nullopt;
  return failure_from(error);
}

std::optional<OpenFailure> open_address(const OpenRequest& request) {
  // Both texts reach the system as C strings: an embedded NUL would cut the address short, and
  // something other than what the scope let through would be opened.
  if (request.address.find('\0') != std::string::npos ||
      (request.program && request.program->find('\0') != std::string::npos)) {
    return OpenFailure{std::strerror(EINVAL), EINVAL};
  }
  if (!request.program) return open_with_scheme_handler(request.address);
  // The address is the program's one argument; no shell ever sees it. Without
  // G_SPAWN_DO_NOT_REAP_CHILD, GLib reaps the child itself, so no zombie stays behind.
  std::vector<gchar*> argv{const_cast<gchar*>(request.program->c_str())};
  if (!request.leading_argument.empty()) argv.push_back(const_cast<gchar*>(request.leading_argument.c_str()));
  argv.push_back(const_cast<gchar*>(request.address.c_str()));
  argv.push_back(nullptr);
  GError* error = nullptr;
  if (g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error)) {
    return std::nullopt;
  }
  return failure_from(error);
}

}  // namespace

SystemOpener make_system_opener() { return open_address; }

}  // namespace velmora

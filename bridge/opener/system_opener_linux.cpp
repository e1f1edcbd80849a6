// Opens addresses on Linux: GIO's default handler, or a launched program spawned without a shell.
#include "bridge/opener/system_opener.hpp"

#include <gio/gio.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace velmora {
namespace {

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

OpenFailure failure_from(GError* raw) {
  const std::unique_ptr<GError, ErrorFree> error(raw);
  return {error->message != nullptr ? error->message : "unknown error", error->code};
}

std::optional<OpenFailure> open_address(const OpenRequest& request) {
  // Both texts reach the system as C strings: an embedded NUL would cut the address short, and
  // something other than what the scope let through would be opened.
  if (request.address.find('\0') != std::string::npos ||
      (request.program && request.program->find('\0') != std::string::npos)) {
    return OpenFailure{std::strerror(EINVAL), EINVAL};
  }
  GError* error = nullptr;
  if (!request.program) {
    if (g_app_info_launch_default_for_uri(request.address.c_str(), nullptr, &error)) return std::nullopt;
    return failure_from(error);
  }
  // The address is the program's one argument; no shell ever sees it. Without
  // G_SPAWN_DO_NOT_REAP_CHILD, GLib reaps the child itself, so no zombie stays behind.
  gchar* argv[] = {const_cast<gchar*>(request.program->c_str()), const_cast<gchar*>(request.address.c_str()), nullptr};
  if (g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error)) {
    return std::nullopt;
  }
  return failure_from(error);
}

}  // namespace

SystemOpener make_system_opener() { return open_address; }

}  // namespace velmora

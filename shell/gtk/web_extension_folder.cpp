// Finding the web process extension from the program's own location, and trusting only folders
// that nobody but root and this user can change.
#include "shell/gtk/web_extension_folder.hpp"

#include "shell/gtk/setup_error.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Why `path` could be changed by another user, or nothing when it cannot.
std::string writable_by_others(const fs::path& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return path.string() + " cannot be examined";
  if (status.st_uid != 0 && status.st_uid != geteuid()) return path.string() + " belongs to another user";
  const bool shared = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (shared && (!S_ISDIR(status.st_mode) || (status.st_mode & S_ISVTX) == 0)) {
    return path.string() + " is writable by other users";
  }
  return {};
}

// The path and every folder above it.
std::string chain_untrusted_reason(fs::path at) {
  for (;; at = at.parent_path()) {
    if (std::string reason = writable_by_others(at); !reason.empty()) return reason;
    if (at == at.root_path()) return {};
  }
}

}  // namespace

std::string web_extension_folder(std::span<const std::string_view> candidates, std::string_view library) {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) throw SetupError("cannot tell where the program lives: " + error.message());
  std::string reasons;
  for (const std::string_view candidate : candidates) {
    // Resolved, so that the folders checked are the ones the engine will really read.
    const fs::path folder = fs::weakly_canonical(program.parent_path() / candidate, error);
    if (error || !fs::is_regular_file(folder / library, error)) {
      reasons += "\n  " + (program.parent_path() / candidate).lexically_normal().string() + ": no " +
                 std::string(library);
      continue;
    }
    // The library may be a link (as a versioned library often is): where it leads counts too.
    const fs::path target = fs::canonical(folder / library, error);
    std::string reason = error ? "cannot resolve " + std::string(library) : chain_untrusted_reason(target);
    if (reason.empty()) reason = chain_untrusted_reason(folder);
    if (reason.empty()) return folder.string();
    reasons += "\n  " + folder.string() + ": not used, " + reason;
  }
  throw SetupError("the web process extension " + std::string(library) + " was not found beside the program:" +
                   reasons);
}

}  // namespace velmora

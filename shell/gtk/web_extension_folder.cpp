// Finding the web process extension from the program's own location, and trusting only folders
// that nobody but root and this user can change.
#include "shell/gtk/web_extension_folder.hpp"

#include "shell/policy/setup_error.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Why `path` could be changed by another user, or nothing when it cannot. A sticky folder above
// ours may be writable by all (as /tmp is): others cannot replace the entries we own there.
std::string writable_by_others(const fs::path& path, bool sticky_will_do) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return path.string() + " cannot be examined";
  if (status.st_uid != 0 && status.st_uid != geteuid()) return path.string() + " belongs to another user";
  const bool shared = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  const bool sticky = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
  if (shared && !(sticky && sticky_will_do)) return path.string() + " is writable by other users";
  return {};
}

// The path and every folder above it. The path itself may not be sticky: the engine loads every
// library in the extension's folder, and others may add files to a sticky one.
std::string chain_untrusted_reason(const fs::path& path) {
  if (std::string reason = writable_by_others(path, false); !reason.empty()) return reason;
  for (fs::path at = path; at != at.root_path();) {
    at = at.parent_path();
    if (std::string reason = writable_by_others(at, true); !reason.empty()) return reason;
  }
  return {};
}

}  // namespace

std::string web_extension_folder(std::span<const std::string_view> candidates, std::string_view library) {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) throw SetupError("cannot tell where the program lives: " + error.message());
  std::string reasons;
  std::vector<fs::path> tried;
  for (const std::string_view candidate : candidates) {
    // Resolved, so that the folders checked are the ones the engine will really read. The build
    // tree and the installed layout may name the same folder.
    const fs::path folder = fs::weakly_canonical(program.parent_path() / candidate, error);
    if (!error && std::find(tried.begin(), tried.end(), folder) != tried.end()) continue;
    tried.push_back(folder);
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

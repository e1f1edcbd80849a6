// The path module's commands: each reads its arguments, applies one rule and answers with text.
#include "modules/path/path_module.hpp"

#include "bridge/dispatch/command_failure.hpp"
#include "bridge/dispatch/read_argument.hpp"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {
namespace {

// The per-application folders: a standard folder joined with the identifier, then `below`.
struct AppFolder {
  std::string_view name;
  StandardFolder base;
  std::string_view below;
};
constexpr std::array<AppFolder, 5> kAppFolders{{
    {"app_config", StandardFolder::config, ""},
    {"app_data", StandardFolder::data, ""},
    {"app_local_data", StandardFolder::local_data, ""},
    {"app_cache", StandardFolder::cache, ""},
    {"app_log", StandardFolder::local_data, "logs"},
}};

std::string known_directories() {
  std::string names;
  for (const auto& [folder, name] : kStandardFolderNames) names.append(names.empty() ? "" : ", ").append(name);
  for (const AppFolder& folder : kAppFolders) names.append(", ").append(folder.name);
  return names;
}

// Far more parts than any real path is made of, and few enough that resolving them stays quick.
constexpr std::size_t kMaxResolvedPaths = 4096;
// The longest path a command takes, alone or as its parts together: the longest any system here
// opens (32,767 UTF-16 units on Windows), and short enough that the work stays a moment's.
constexpr std::size_t kMaxPathBytes = 32 * 1024;

void check_length(const CommandCall& call, std::string_view key, std::size_t bytes) {
  if (bytes > kMaxPathBytes) {
    throw CommandFailure(invalid_args_text(key, call.cmd, "invalid length " + std::to_string(bytes) +
                                                              ", expected at most " + std::to_string(kMaxPathBytes) +
                                                              " bytes"));
  }
}

std::string text(const CommandCall& call, std::string_view key) {
  std::string path = *take(read_argument(call, key, Presence::required, "a string"));
  check_length(call, key, path.size());
  return path;
}

std::optional<std::string> optional_text(const CommandCall& call, std::string_view key) {
  std::optional<std::string> path = take(read_argument(call, key, Presence::optional, "a string"));
  if (path) check_length(call, key, path->size());
  return path;
}

// The parts of a path for "join" and "resolve", bounded in number and in their bytes together.
std::vector<std::string> parts(const CommandCall& call) {
  auto paths = *take(read_text_list_argument(call, "paths", Presence::required, "a sequence"));
  if (paths.size() > kMaxResolvedPaths) {
    throw CommandFailure(invalid_args_text("paths", call.cmd, "invalid length " + std::to_string(paths.size()) +
                                                                ", expected at most " +
                                                                std::to_string(kMaxResolvedPaths) + " paths"));
  }
  std::size_t bytes = 0;
  for (const std::string& path : paths) bytes += path.size();
  check_length(call, "paths", bytes);
  return paths;
}

}  // namespace

PathModule::PathModule(std::string identifier, PathPlatform platform)
    : identifier_(std::move(identifier)), platform_(std::move(platform)) {
  if (identifier_.empty()) throw std::invalid_argument("path module needs the application identifier");
  if (!platform_.folder || !platform_.current_directory) {
    throw std::invalid_argument("path module needs the platform's folders and current directory");
  }
}

bool PathModule::handle(CommandCall& call, Responder& responder) {
  const PathStyle style = platform_.style;
  const std::string_view command = call.cmd;
  const auto answer = [&](auto&& compute) {
    answer_call(responder, [&] { responder.resolve(compute()); });
    return true;
  };

  if (command == "resolve_directory") return answer([&] { return resolve_directory(call); });
  if (command == "resolve") {
    return answer([&] { return resolve_paths(style, parts(call), platform_.current_directory()); });
  }
  if (command == "normalize") return answer([&] { return normalize_path(style, text(call, "path")); });
  if (command == "join") {
    return answer([&] { return join_paths(style, parts(call)); });
  }
  if (command == "dirname") return answer([&] { return path_dirname(style, text(call, "path")); });
  if (command == "extname") return answer([&] { return path_extname(style, text(call, "path")); });
  if (command == "basename") {
    return answer([&] {
      const std::string path = text(call, "path");
      const auto extension = optional_text(call, "ext");
      return path_basename(style, path, extension ? std::optional<std::string_view>(*extension) : std::nullopt);
    });
  }
  if (command == "is_absolute") return answer([&] { return is_absolute_path(style, text(call, "path")); });
  return false;
}

std::string PathModule::resolve_directory(const CommandCall& call) const {
  const std::string directory = text(call, "directory");
  const auto below = optional_text(call, "path");
  std::string folder = folder_path(directory);
  if (!below || below->empty()) return folder;
  // The answer is always inside the named folder: a page asking for a file of its cache gets one.
  if (!stays_below(platform_.style, *below)) {
    throw CommandFailure("path " + *below + " leads out of the " + directory + " folder");
  }
  const std::array<std::string, 2> parts{std::move(folder), *below};
  return join_paths(platform_.style, parts);
}

std::string PathModule::folder_path(std::string_view directory) const {
  const auto lookup = [&](StandardFolder folder, std::string_view name) {
    std::optional<std::string> path = platform_.folder(folder);
    if (!path) throw CommandFailure("no " + std::string(name) + " folder on this system");
    return std::move(*path);
  };
  for (const auto& [folder, name] : kStandardFolderNames) {
    if (name == directory) return lookup(folder, name);
  }
  for (const AppFolder& folder : kAppFolders) {
    if (folder.name != directory) continue;
    const std::array<std::string, 3> parts{lookup(folder.base, folder.name), identifier_, std::string(folder.below)};
    return join_paths(platform_.style, parts);
  }
  throw CommandFailure("unknown directory " + std::string(directory) + ": expected one of " + known_directories());
}

}  // namespace velmora

// The path module through its handler: folders from an injected platform, the rules by style.
#include "module_call.hpp"

#include "modules/path/path_module.hpp"

#include <gtest/gtest.h>

#include <map>

namespace velmora::testing {
namespace {

using nlohmann::json;

// Drives PathModule through call_module, with the standard folders and the current directory
// supplied by lambdas, so that the answers don't depend on the machine running the tests. The same
// module class is given either a posix or a windows PathPlatform, which lets both sets of rules be
// checked in one run. A test reads a successful answer with value_of and the text of a refusal
// with rejection_of, and the refusal texts are compared word for word.
PathPlatform fake_linux() {
  const std::map<StandardFolder, std::string> folders{
      {StandardFolder::home, "/home/ada"},        {StandardFolder::config, "/home/ada/.config"},
      {StandardFolder::data, "/home/ada/.local/share"}, {StandardFolder::local_data, "/home/ada/.local/share"},
      {StandardFolder::cache, "/home/ada/.cache"}, {StandardFolder::audio, "/home/ada/Музыка"},
      {StandardFolder::temp, "/tmp"}};
  // The lambda captures the map by value because folders is a local that is gone once the function
  // returns.
  return {PathStyle::posix,
          [folders](StandardFolder folder) -> std::optional<std::string> {
            // A folder missing from the map gives nullopt rather than an empty string; runtime is
            // left out, and ReportsUnknownAndMissingFolders depends on that.
            const auto found = folders.find(folder);
            return found == folders.end() ? std::nullopt : std::optional(found->second);
          },
          [] { return std::string("/home/ada/work"); }};
}

PathPlatform fake_windows() {
  return {PathStyle::windows,
          [](StandardFolder folder) -> std::optional<std::string> {
            // Both folders share one path, so the app_cache and app_log answers on Windows start
            // with the same text.
            if (folder == StandardFolder::local_data || folder == StandardFolder::cache) {
              return "C:\\Users\\ada\\AppData\\Local";
            }
            if (folder == StandardFolder::config) return "C:\\Users\\ada\\AppData\\Roaming";
            return std::nullopt;
          },
          [] { return std::string("C:\\Users\\ada"); }};
}

TEST(PathModule, ResolveTakesAtMost4096Paths) {
  PathModule module("qz.velmora.radio", fake_linux());
  // The 4096 one-letter paths come to 4096 bytes, far below the 32768-byte cap, so the count is
  // the limit being tested. Each relative part adds one "/a" after the current directory.
  EXPECT_EQ(value_of(call_module(module, "resolve", json{{"paths", std::vector<std::string>(4096, "a")}})),
            "/home/ada/work" + [] {
              std::string tail;
              for (int i = 0; i < 4096; ++i) tail += "/a";
              return tail;
            }());
  // One path more is refused, and its message names the number of paths, not their bytes.
  EXPECT_EQ(rejection_of(call_module(module, "resolve", json{{"paths", std::vector<std::string>(4097, "a")}})),
            "invalid args `paths` for command `resolve`: invalid length 4097, expected at most 4096 paths");
}

// A page's 16 MB path would hold the window's thread for a second in every rule: paths are capped
// at 32 KiB, alone or as the parts of join and resolve together.
TEST(PathModule, CapsThePathsEveryCommandTakes) {
  PathModule module("qz.velmora.radio", fake_linux());
  const std::string longest(32 * 1024, 'a');
  const std::string over = longest + "a";
  const std::string detail = "invalid length 32769, expected at most 32768 bytes";
  for (const char* command : {"normalize", "dirname", "extname", "basename", "is_absolute"}) {
    // Exactly 32768 bytes must still pass, which makes the limit inclusive. Just the outcome is
    // compared because each command answers something different.
    EXPECT_TRUE(call_module(module, command, json{{"path", longest}}).outcome == Reply::Outcome::success) << command;
    EXPECT_EQ(rejection_of(call_module(module, command, json{{"path", over}})),
              "invalid args `path` for command `" + std::string(command) + "`: " + detail);
  }
  // The ending has a cap of its own: the path here is a single byte, so the refusal names `ext`.
  EXPECT_EQ(rejection_of(call_module(module, "basename", json{{"path", "a"}, {"ext", over}})),
            "invalid args `ext` for command `basename`: " + detail);
  EXPECT_EQ(rejection_of(call_module(module, "resolve_directory", json{{"directory", "cache"}, {"path", over}})),
            "invalid args `path` for command `resolve_directory`: " + detail);
  for (const char* command : {"join", "resolve"}) {
    // The halves hold 16384 and 16385 bytes. Each fits alone, but their sum of 32769 is one over,
    // and the reported length shows that no separators are counted in it.
    const std::vector<std::string> halves{longest.substr(0, 16 * 1024), over.substr(0, 16 * 1024 + 1)};
    EXPECT_EQ(rejection_of(call_module(module, command, json{{"paths", halves}})),
              "invalid args `paths` for command `" + std::string(command) + "`: " + detail);
  }
}

TEST(PathModule, ResolvesStandardAndPerApplicationFolders) {
  PathModule module("qz.velmora.radio", fake_linux());
  // The app_ folders are the matching standard folder plus the identifier, and app_log adds "logs"
  // below the local data one. app_data and app_local_data agree here because the fake gives both
  // base folders the same path.
  for (const auto& [directory, path] : std::vector<std::pair<std::string, std::string>>{
           {"home", "/home/ada"},
           {"audio", "/home/ada/Музыка"},
           {"temp", "/tmp"},
           {"app_config", "/home/ada/.config/qz.velmora.radio"},
           {"app_data", "/home/ada/.local/share/qz.velmora.radio"},
           {"app_local_data", "/home/ada/.local/share/qz.velmora.radio"},
           {"app_cache", "/home/ada/.cache/qz.velmora.radio"},
           {"app_log", "/home/ada/.local/share/qz.velmora.radio/logs"}}) {
    EXPECT_EQ(value_of(call_module(module, "resolve_directory", json{{"directory", directory}})), path) << directory;
  }
  // The extra path is normalized as it is appended: "covers" is cancelled by "..", which leaves
  // a.png directly in the folder.
  EXPECT_EQ(value_of(call_module(module, "resolve_directory", json{{"directory", "app_cache"}, {"path", "covers/../a.png"}})),
            "/home/ada/.cache/qz.velmora.radio/a.png");
  // A null path counts as no path at all, so the folder itself is the answer.
  EXPECT_EQ(value_of(call_module(module, "resolve_directory", json{{"directory", "home"}, {"path", nullptr}})), "/home/ada");
}

TEST(PathModule, KeepsTheAnswerInsideTheNamedFolder) {
  PathModule linux_module("qz.velmora.radio", fake_linux());
  PathModule windows_module("qz.velmora.radio", fake_windows());
  struct Case {
    // A reference, so the modules must outlive the cases; both are declared before the vector is
    // built.
    PathModule& module;
    std::string path;
    std::string answer;  // empty: refused
  };
  // What matters is where the path ends up, not whether it contains "..": "a/../b/./c" stays
  // inside, while "a/../../x" steps one level above the folder. "..a" is an ordinary name. On
  // Windows a drive, a leading backslash or a share is refused as well, even "D:x", which is not
  // absolute.
  for (const Case& c : std::vector<Case>{
           {linux_module, "a/../b/./c", "/home/ada/.cache/qz.velmora.radio/b/c"},
           {linux_module, "..", ""},
           {linux_module, "../../../etc", ""},
           {linux_module, "a/../../x", ""},
           {linux_module, "/etc", ""},
           {linux_module, "..a/b", "/home/ada/.cache/qz.velmora.radio/..a/b"},
           {windows_module, "a\\..\\b", "C:\\Users\\ada\\AppData\\Local\\qz.velmora.radio\\b"},
           {windows_module, "..\\x", ""},
           {windows_module, "a/../../x", ""},
           {windows_module, "D:x", ""},
           {windows_module, "\\x", ""},
           {windows_module, "\\\\server\\share\\x", ""}}) {
    const Reply reply = call_module(c.module, "resolve_directory", json{{"directory", "app_cache"}, {"path", c.path}});
    if (c.answer.empty()) {
      // The refusal quotes the path as the caller wrote it, before any normalizing.
      EXPECT_EQ(rejection_of(reply), "path " + c.path + " leads out of the app_cache folder") << c.path;
    } else {
      EXPECT_EQ(value_of(reply), c.answer) << c.path;
    }
  }
}

TEST(PathModule, ReportsUnknownAndMissingFolders) {
  PathModule module("qz.velmora.radio", fake_linux());
  // runtime is a valid name that this platform has no folder for, so its message differs from that
  // for an unknown name.
  EXPECT_EQ(rejection_of(call_module(module, "resolve_directory", json{{"directory", "runtime"}})),
            "no runtime folder on this system");
  // Directory names are case-sensitive: "audio" is known and "Audio" is not. The message lists the
  // accepted names in a fixed order.
  EXPECT_EQ(rejection_of(call_module(module, "resolve_directory", json{{"directory", "Audio"}})),
            "unknown directory Audio: expected one of audio, cache, config, data, local_data, desktop, document, "
            "download, font, home, picture, public, runtime, template, video, temp, app_config, app_data, "
            "app_local_data, app_cache, app_log");
  EXPECT_EQ(rejection_of(call_module(module, "resolve_directory", json{{"directory", 12}})),
            "invalid args `directory` for command `resolve_directory`: invalid type: integer `12`, expected a string");
}

TEST(PathModule, AppliesThePlatformsRules) {
  PathModule linux_module("qz.velmora.radio", fake_linux());
  PathModule windows_module("qz.velmora.radio", fake_windows());
  struct Call {
    std::string command;
    // The arguments and both answers are json, so one table can hold strings and the booleans of
    // is_absolute.
    json args;
    json on_linux;
    json on_windows;
  };
  // The join case shows the difference between the styles. On posix "b\c" is one name, so "../d"
  // removes all of it and leaves a/d; on Windows it is two segments, so just c goes and a\b\d
  // remains. In the same way "C:\x" is a plain relative name on posix, with "." as its folder.
  for (const Call& c : std::vector<Call>{
           {"resolve", {{"paths", {"music", "../a"}}}, "/home/ada/work/a", "C:\\Users\\ada\\a"},
           {"resolve", {{"paths", json::array()}}, "/home/ada/work", "C:\\Users\\ada"},
           {"normalize", {{"path", "a/./b//c/.."}}, "a/b", "a\\b"},
           {"join", {{"paths", {"a", "b\\c", "../d"}}}, "a/d", "a\\b\\d"},
           {"dirname", {{"path", "C:\\x"}}, ".", "C:\\"},
           {"extname", {{"path", "song.ogg"}}, ".ogg", ".ogg"},
           {"basename", {{"path", "/a/song.ogg"}, {"ext", ".ogg"}}, "song", "song"},
           {"basename", {{"path", "/a/song.ogg"}}, "song.ogg", "song.ogg"},
           {"is_absolute", {{"path", "\\x"}}, false, true},
           {"resolve_directory", {{"directory", "app_log"}}, "/home/ada/.local/share/qz.velmora.radio/logs",
            "C:\\Users\\ada\\AppData\\Local\\qz.velmora.radio\\logs"}}) {
    EXPECT_EQ(value_of(call_module(linux_module, c.command, c.args)), c.on_linux) << c.command << " " << c.args;
    EXPECT_EQ(value_of(call_module(windows_module, c.command, c.args)), c.on_windows) << c.command << " " << c.args;
  }
}

TEST(PathModule, ReadsArgumentsByTheSharedRule) {
  PathModule module("qz.velmora.radio", fake_linux());
  // A wrong element inside the array is reported under the key of the whole array, `paths`.
  EXPECT_EQ(rejection_of(call_module(module, "join", json{{"paths", {"a", 1}}})),
            "invalid args `paths` for command `join`: invalid type: integer `1`, expected a string");
  // A bytes payload has no keys to look up, so the message says which kind of payload arrived
  // instead of calling the key missing.
  EXPECT_EQ(rejection_of(call_module(module, "normalize", RawBytes{1, 2})),
            "invalid args `path` for command `normalize`: command normalize expected a value for key path but the IPC "
            "call used a bytes payload");
  // `ext` may be left out, but a value of the wrong type is refused rather than treated as absent.
  EXPECT_EQ(rejection_of(call_module(module, "basename", json{{"path", "a"}, {"ext", false}})),
            "invalid args `ext` for command `basename`: invalid type: boolean `false`, expected a string");
  EXPECT_EQ(rejection_of(call_module(module, "is_absolute", json::object())),
            "invalid args `path` for command `is_absolute`: command is_absolute missing required key path");
}

TEST(PathModule, RecognisesOnlyItsEightCommands) {
  PathModule module("qz.velmora.radio", fake_linux());
  // Neither a name outside the module's commands nor a known one in another case is taken up.
  EXPECT_FALSE(recognises(module, "sep"));
  EXPECT_FALSE(recognises(module, "Join"));
}

}  // namespace
}  // namespace velmora::testing

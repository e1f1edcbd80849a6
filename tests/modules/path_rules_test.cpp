// The path rules of both platforms, case by case; both run on every platform.
#include "modules/path/path_rules.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

// Checks the path functions as plain text rules, with the style passed to each call, so neither
// the file system nor the host platform has a say. Tables of PathCase pairs go through
// expect_cases, which applies one rule to each input and prints the input on a mismatch. Joining
// and resolving take several parts, so they are checked through small lambdas that fix the style
// and, for resolving, the current directory.
struct PathCase {
  std::string_view input;
  std::string_view expected;
};

// The rule is a plain function pointer, so whatever is passed must have exactly this signature.
void expect_cases(PathStyle style, std::string (*rule)(PathStyle, std::string_view), const std::vector<PathCase>& cases) {
  for (const PathCase& c : cases) EXPECT_EQ(rule(style, c.input), c.expected) << "input: " << c.input;
}

std::string dirname_of(PathStyle style, std::string_view path) { return path_dirname(style, path); }
// Pins path_basename to its form without an ending to strip, as the pointer in expect_cases has no
// place for a third argument.
std::string basename_of(PathStyle style, std::string_view path) { return path_basename(style, path); }
std::string extname_of(PathStyle style, std::string_view path) { return path_extname(style, path); }

TEST(PosixPathRules, Normalize) {
  // A trailing slash survives, so "a/../" gives "./" while "a/.." gives ".". In "../a/../.." the
  // second ".." cancels a, and the third has nothing left to cancel and is kept. Under a root such
  // extra steps are dropped: "/../a" is "/a".
  expect_cases(PathStyle::posix, normalize_path,
               {{"", "."}, {".", "."}, {"./", "./"}, {"/", "/"}, {"//", "/"}, {"/a//b/./c/", "/a/b/c/"},
                {"a/b/../c", "a/c"}, {"a/..", "."}, {"a/../", "./"}, {"../a/../..", "../.."}, {"/../a", "/a"},
                {"/a/b/../../..", "/"}, {"a\\b", "a\\b"}, {"/мир/./песня.mp3", "/мир/песня.mp3"}});
}

TEST(PosixPathRules, AbsoluteJoinAndResolve) {
  EXPECT_TRUE(is_absolute_path(PathStyle::posix, "/x"));
  for (const char* relative : {"", "x", "./x", "C:\\x", "\\x"}) EXPECT_FALSE(is_absolute_path(PathStyle::posix, relative)) << relative;

  const auto join = [](std::vector<std::string> parts) { return join_paths(PathStyle::posix, parts); };
  EXPECT_EQ(join({}), ".");
  // Empty parts are skipped, and when nothing is left the answer is "." rather than an empty
  // string.
  EXPECT_EQ(join({"", ""}), ".");
  EXPECT_EQ(join({"/a", "b", "../c"}), "/a/c");
  EXPECT_EQ(join({"a", "/b"}), "a/b");  // joining never restarts at a root
  EXPECT_EQ(join({"a/", "", "b/"}), "a/b/");

  const auto resolve = [](std::vector<std::string> parts) { return resolve_paths(PathStyle::posix, parts, "/home/ada"); };
  EXPECT_EQ(resolve({}), "/home/ada");
  EXPECT_EQ(resolve({"music"}), "/home/ada/music");
  EXPECT_EQ(resolve({"/a", "b", "/c", "d/"}), "/c/d");  // the last absolute part starts it
  // Two steps up from /home/ada reach the root, and the third stays there.
  EXPECT_EQ(resolve({"../../../x"}), "/x");
  EXPECT_EQ(resolve({"", "."}), "/home/ada");

  // Many parts keep their order, each part's segments in theirs, up to the last absolute one.
  std::vector<std::string> many{"/ignored", "/r"};
  // "/ignored" never shows up in the expected text, because the later "/r" is absolute and starts
  // the path afresh.
  std::string expected = "/r";
  for (int i = 0; i < 3000; ++i) {
    many.push_back("a" + std::to_string(i) + "/b");
    expected += "/a" + std::to_string(i) + "/b";
  }
  many.emplace_back("../c");
  // The final "../c" cancels the last "b", so "/a2999/b" becomes "/a2999/c" by replacing one
  // character.
  expected.replace(expected.size() - 1, 1, "c");
  EXPECT_EQ(resolve(many), expected);
}

TEST(PosixPathRules, DirnameBasenameExtname) {
  // Trailing slashes are ignored before the last name is cut off, so "/a/b/" gives "/a". The cut
  // is purely textual: ".." counts as a name, and "/a/b/.." gives "/a/b".
  expect_cases(PathStyle::posix, dirname_of,
               {{"", "."}, {"a", "."}, {"/", "/"}, {"//", "/"}, {"/a", "/"}, {"/a/b/", "/a"}, {"a//b", "a"},
                {"/a/b/..", "/a/b"}});
  expect_cases(PathStyle::posix, basename_of,
               {{"", ""}, {"/", ""}, {"/a/b.mp3", "b.mp3"}, {"/a/b/", "b"}, {"a", "a"}, {"a\\b", "a\\b"}});
  // A dot that opens the name starts no extension, so ".profile" has none while ".a.b" has ".b". A
  // dot at the very end counts: "a." gives ".".
  expect_cases(PathStyle::posix, extname_of,
               {{"a.mp3", ".mp3"}, {"a.tar.gz", ".gz"}, {"a.", "."}, {".profile", ""}, {".a.b", ".b"}, {"a", ""},
                {"..", ""}, {".", ""}, {"/x.d/a", ""}, {"a.mp3/", ".mp3"}});
  EXPECT_EQ(path_basename(PathStyle::posix, "/a/song.mp3", ".mp3"), "song");
  EXPECT_EQ(path_basename(PathStyle::posix, "/a/.mp3", ".mp3"), ".mp3");  // never down to nothing
  // The ending is compared case-sensitively, and one that doesn't match leaves the name whole.
  EXPECT_EQ(path_basename(PathStyle::posix, "/a/song.mp3", ".MP3"), "song.mp3");
}

TEST(WindowsPathRules, Normalize) {
  // "C:a" is relative to a drive, so in "C:a\..\..\b" the ".." left over is kept; after "C:\" it
  // would be dropped. A share root can't be climbed out of and gains a trailing backslash.
  // "\\server" alone names no share and is treated as a rooted path. The drive letter keeps its
  // case.
  expect_cases(PathStyle::windows, normalize_path,
               {{"", "."}, {"C:", "C:."}, {"C:\\", "C:\\"}, {"c:/a/b/../c", "c:\\a\\c"}, {"C:a\\..\\..\\b", "C:..\\b"},
                {"C:\\..\\a", "C:\\a"}, {"\\a/b\\\\c\\", "\\a\\b\\c\\"}, {"\\\\server\\share", "\\\\server\\share\\"},
                {"//server/share/a/../..", "\\\\server\\share\\"}, {"\\\\server", "\\server"}, {"a/./b", "a\\b"},
                {"\\\\?\\C:\\a\\.\\b", "\\\\?\\C:\\a\\b"}});
}

TEST(WindowsPathRules, AbsoluteJoinAndResolve) {
  // A leading separator is enough to be absolute, even without a drive. "C:x" is not, and "1:" is
  // no drive because a drive needs a letter.
  for (const auto& [path, absolute] : std::vector<std::pair<std::string_view, bool>>{
           {"C:\\x", true}, {"c:/x", true}, {"\\x", true}, {"/x", true}, {"\\\\server\\share", true},
           {"C:", false}, {"C:x", false}, {"x", false}, {"", false}, {"1:\\x", false}}) {
    EXPECT_EQ(is_absolute_path(PathStyle::windows, path), absolute) << path;
  }
  EXPECT_EQ(join_paths(PathStyle::windows, std::vector<std::string>{"C:\\a", "b/c", "..\\d"}), "C:\\a\\b\\d");

  // The current directory can be replaced per call, for the case where it lies on a share.
  const auto resolve = [](std::vector<std::string> parts, std::string_view cwd = "C:\\Users\\ada") {
    return resolve_paths(PathStyle::windows, parts, cwd);
  };
  EXPECT_EQ(resolve({}), "C:\\Users\\ada");
  EXPECT_EQ(resolve({"music\\"}), "C:\\Users\\ada\\music");
  EXPECT_EQ(resolve({"D:\\a", "b"}), "D:\\a\\b");
  EXPECT_EQ(resolve({"\\a", "b"}), "C:\\a\\b");                  // rooted: the current drive
  EXPECT_EQ(resolve({"c:x"}), "c:\\Users\\ada\\x");              // drive-relative on the current drive
  EXPECT_EQ(resolve({"D:x"}), "D:\\x");                          // ...on another drive: its root
  EXPECT_EQ(resolve({"D:\\a", "C:b"}), "C:\\Users\\ada\\b");     // D:\a is on another drive than C:b
  // \\host\music is the root here, so ".." removes just a.
  EXPECT_EQ(resolve({"\\\\host\\music\\a", "..\\b"}), "\\\\host\\music\\b");
  EXPECT_EQ(resolve({"x"}, "\\\\host\\home\\ada"), "\\\\host\\home\\ada\\x");
}

TEST(WindowsPathRules, DirnameBasenameExtname) {
  // The answer is written with backslashes even where the input used slashes. A root is its own
  // folder, and "C:a" gives the bare "C:".
  expect_cases(PathStyle::windows, dirname_of,
               {{"C:\\", "C:\\"}, {"C:\\a", "C:\\"}, {"C:\\a\\b\\", "C:\\a"}, {"C:a", "C:"}, {"C:", "C:"},
                {"a/b", "a"}, {"\\\\server\\share\\a", "\\\\server\\share\\"}, {"\\\\server\\share", "\\\\server\\share"},
                {"a", "."}, {"C:/music/live", "C:\\music"}, {"C:/music/", "C:\\"}, {"C:/", "C:\\"}, {"a/b/c", "a\\b"},
                {"//server/share/a", "\\\\server\\share\\"}, {"/", "\\"}});
  expect_cases(PathStyle::windows, basename_of,
               {{"C:\\a\\b.mp3", "b.mp3"}, {"C:/a/b/", "b"}, {"C:b", "b"}, {"C:\\", ""}, {"\\\\server\\share\\", ""}});
  // A dot in a folder's name doesn't count. The drive is set aside first, so in "C:.profile" the
  // dot still opens the name.
  expect_cases(PathStyle::windows, extname_of, {{"C:\\a.b\\c", ""}, {"C:\\a\\b.MP3", ".MP3"}, {"C:.profile", ""}});
}

}  // namespace
}  // namespace velmora

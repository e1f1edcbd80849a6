// Asset keys: candidate keys from normalised paths, and the keys a store can hold.
#include "frontend/asset_key.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using namespace std::string_literals;

// Checks by table how make_asset_key turns a path into a key with a leading slash, and which keys
// is_storable_asset_key lets a store hold. The first is more lenient than the second: it yields
// "/a/../b" and "/C:/Windows", which the second refuses.
struct KeyCase {
  std::string path;
  std::string key;
};

TEST(MakeAssetKey, SplitsAtBothSeparatorsAndDropsEmptyAndDotComponents) {
  // The s suffix keeps the length of a literal with a NUL in it; without it the row would shrink
  // to "a".
  const KeyCase cases[] = {
      {"", "/"},
      {"/", "/"},
      {"./.", "/"},
      {"index.html", "/index.html"},
      {"assets/index-DdG3jFR9.js", "/assets/index-DdG3jFR9.js"},
      {"assets\\index-DdG3jFR9.js", "/assets/index-DdG3jFR9.js"},
      {"assets//index-DdG3jFR9.js", "/assets/index-DdG3jFR9.js"},
      {"/assets/", "/assets"},
      {"./assets/./x", "/assets/x"},
      {"../x", "/../x"},
      {"a/../b", "/a/../b"},
      {"...", "/..."},
      {"C:\\Windows", "/C:/Windows"},
      {"a\0b"s, "/a\0b"s},
      {"caf\xC3\xA9", "/caf\xC3\xA9"},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(make_asset_key(c.path), c.key) << c.path;
  }
}

TEST(IsStorableAssetKey, AcceptsOnlyPlainRelativeFileKeys) {
  const std::string storable[] = {
      "/index.html", "/assets/index-DdG3jFR9.js",
      "/a",          "/...",
      "/a..b/c",     "/ab:c",
      "/1:x",        "/caf\xC3\xA9",
      "/.hidden",
  };
  for (const std::string& key : storable) {
    EXPECT_TRUE(is_storable_asset_key(key)) << key;
  }
  // A colon right after a single leading letter is refused as a drive, so "/a:b" is out while
  // "/ab:c" and "/1:x" are storable.
  const std::string refused[] = {
      "",     "/",           "index.html",    "//a",     "/a/",   "/a//b", "/./a",
      "/a/.", "/..",         "/../a",         "/a/../b", "/a/..", "/a\\b", "/a\0b"s,
      "/C:",  "/C:/Windows", "/c:index.html", "/z:",     "/a:b",
  };
  for (const std::string& key : refused) {
    EXPECT_FALSE(is_storable_asset_key(key)) << testing::PrintToString(key);
  }
}

}  // namespace
}  // namespace velmora

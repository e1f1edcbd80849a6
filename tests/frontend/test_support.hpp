// Helpers of the front-end tests: the authored web files, and small fixture stores.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/asset_store.hpp"
#include "frontend/tools/asset_pack.hpp"
#include "tests/case_name.hpp"

namespace velmora::test {

inline constexpr std::string_view kPageKey = "/index.html";
inline constexpr std::string_view kScriptKey = "/assets/index-DdG3jFR9.js";
inline constexpr std::string_view kStylesheetKey = "/assets/index-pSGieOOU.css";

// A file of the source tree, by its path from the project root.
std::string read_source_file(std::string_view relative_path);

// The start page as the build makes it: frontend/index.html with the station's address filled in.
std::string expected_start_page();

// A store packed the way the build step packs, with table views the test may alter: drop an
// entry's key, or swap its stream for other bytes, to show how the store meets a bad table.
class FixtureStore {
 public:
  explicit FixtureStore(std::vector<pack::PlainAsset> assets);

  // Replaces the stream of the entry under `key` (which must exist) by `stream`.
  void replace_stream(std::string_view key, std::span<const std::uint8_t> stream);

  [[nodiscard]] AssetStore store() const;
  [[nodiscard]] std::span<const std::uint8_t> stream_of(std::string_view key) const;

 private:
  std::unique_ptr<pack::PackedAssets> packed_;
  std::vector<AssetEntry> entries_;
};

// The three embedded files, read back from the program's store.
std::vector<pack::PlainAsset> embedded_files();

}  // namespace velmora::test

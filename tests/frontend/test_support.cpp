// Helpers of the front-end tests: the authored web files, and small fixture stores.
#include "test_support.hpp"

#include <fstream>
#include <stdexcept>

#include "frontend/embedded_assets.hpp"
#include "velmora/station.hpp"

namespace velmora::test {

// Gives the front-end tests their files and asset stores. The expected start page is built from
// read_source_file, with the station address put in. A FixtureStore packs its assets once, then
// works on its own copy of the table entries, so replace_stream changes what later store and
// stream_of calls see, while the hash key and displacements stay those of the packing. An
// unreadable file, an absent placeholder or an unknown key throws, which stops a test at its cause
// instead of at a later mismatch.
std::string read_source_file(std::string_view relative_path) {
  const std::string path = std::string(VELMORA_SOURCE_DIR) + "/" + std::string(relative_path);
  // Opening at the end makes tellg give the file's size; binary mode keeps line endings as they
  // are, so that size fits the bytes read.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) {
    throw std::runtime_error("cannot read " + path);
  }
  std::string content(static_cast<std::size_t>(file.tellg()), '\0');
  file.seekg(0);
  file.read(content.data(), static_cast<std::streamsize>(content.size()));
  return content;
}

std::string expected_start_page() {
  std::string page = read_source_file("frontend/index.html");
  constexpr std::string_view kPlaceholder = "@VELMORA_STATION_URL@";
  const std::size_t at = page.find(kPlaceholder);
  if (at == std::string::npos) {
    throw std::runtime_error("frontend/index.html has no station address placeholder");
  }
  page.replace(at, kPlaceholder.size(), kStationUrl);
  return page;
}

FixtureStore::FixtureStore(std::vector<pack::PlainAsset> assets)
    : packed_(std::make_unique<pack::PackedAssets>(std::move(assets))) {
  const AssetTable table = packed_->table();
  entries_.assign(table.entries.begin(), table.entries.end());
}

void FixtureStore::replace_stream(std::string_view key, std::span<const std::uint8_t> stream) {
  for (AssetEntry& entry : entries_) {
    if (entry.key == key) {
      // Stores a view, not a copy of the bytes, so the caller must keep them alive while the entry
      // is in use.
      entry.stream = stream;
      return;
    }
  }
  throw std::invalid_argument("no fixture entry " + std::string(key));
}

AssetStore FixtureStore::store() const {
  const AssetTable table = packed_->table();
  return AssetStore(AssetTable{table.hash_key, table.displacements, entries_});
}

std::span<const std::uint8_t> FixtureStore::stream_of(std::string_view key) const {
  for (const AssetEntry& entry : entries_) {
    if (entry.key == key) {
      return entry.stream;
    }
  }
  throw std::invalid_argument("no fixture entry " + std::string(key));
}

std::vector<pack::PlainAsset> embedded_files() {
  const AssetStore embedded = make_embedded_asset_store();
  std::vector<pack::PlainAsset> files;
  for (const std::string_view key : {kPageKey, kScriptKey, kStylesheetKey}) {
    files.push_back({std::string(key), embedded.get(key).value()});
  }
  return files;
}

}  // namespace velmora::test

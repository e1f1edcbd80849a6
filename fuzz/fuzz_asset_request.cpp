// Fuzzes the private origin's request handling with arbitrary addresses: every request is answered
// once, only with a stored asset or the not-found text, and never from a key that names something
// outside the packed tree.
#include "frontend/asset_serving.hpp"
#include "frontend/tools/asset_pack.hpp"
#include "frontend/tools/perfect_hash.hpp"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace velmora;
using namespace std::string_literals;

namespace {

constexpr std::string_view kOrigin = "http://velmora.localhost";
constexpr std::string_view kPoison = "poison ";

// Keys no request may reach. The packer refuses them, so the table is laid out here by hand: if
// the resolver ever looked one of them up, the request would be answered with its poisoned body.
const std::vector<std::string> kPoisonedKeys = {
    "/..", "/../index.html", "/../secret", "/a/..", "/a/../b", "/a/../index.html", "/assets/../index.html",
    "/.", "/./index.html", "/a/./b", "//index.html", "/assets//x.js", "/assets/", "/",
    "/a\\b", "/\\", "/assets\\x.js", "/C:", "/C:/x", "/c:/index.html", "/z:", "/a\0b"s, "/\0"s,
};

struct FuzzStore {
  std::vector<std::string> keys;
  std::vector<std::vector<std::uint8_t>> streams;
  std::vector<AssetEntry> entries;
  pack::PerfectHashLayout layout;
  AssetStore store;
};

std::unique_ptr<FuzzStore> make_store(bool with_start_page) {
  auto fixture = std::make_unique<FuzzStore>();
  std::vector<std::pair<std::string, std::string>> assets = {
      {"/assets/x.js", "script"}, {"/assets/index.html", "folder page"}, {"/about.html", "about page"},
      {"/ü.css", "stylesheet"}};
  if (with_start_page) assets.emplace_back("/index.html", "<!DOCTYPE html>start page");
  for (const auto& key : kPoisonedKeys) assets.emplace_back(key, std::string(kPoison) + key);

  std::vector<std::string_view> key_views;
  for (const auto& asset : assets) key_views.push_back(asset.first);
  fixture->layout = pack::build_perfect_hash(key_views);
  fixture->keys.resize(assets.size());
  fixture->streams.resize(assets.size());
  for (std::size_t i = 0; i < assets.size(); ++i) {
    const std::size_t slot = fixture->layout.slot_of[i];
    fixture->keys[slot] = assets[i].first;
    fixture->streams[slot] = pack::compress_asset(assets[i].second);
  }
  for (std::size_t slot = 0; slot < assets.size(); ++slot) {
    fixture->entries.push_back(AssetEntry{fixture->keys[slot], fixture->streams[slot]});
  }
  fixture->store = AssetStore(AssetTable{fixture->layout.hash_key, fixture->layout.displacements, fixture->entries});
  return fixture;
}

}  // namespace

// Input: one flag byte (bit 0: the store lacks the start page; bit 1: the rest is the whole
// address, not a path behind the private origin), then the address or path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::unique_ptr<FuzzStore> with_start_page = make_store(true);
  static const std::unique_ptr<FuzzStore> without_start_page = make_store(false);
  if (size == 0) return 0;
  const std::uint8_t flags = bytes[0];
  const std::string_view rest(reinterpret_cast<const char*>(bytes + 1), size - 1);
  const AssetStore& store = (flags & 1) ? without_start_page->store : with_start_page->store;
  const std::string address = (flags & 2) ? std::string(rest) : std::string(kOrigin) + std::string(rest);

  int answers = 0;
  answer_asset_request(store, address, kOrigin, [&](AssetResponse response) {
    ++answers;
    if (response.body.starts_with(kPoison)) std::abort();
    if (response.status == 200) {
      if (response.body != "script" && response.body != "folder page" && response.body != "about page" &&
          response.body != "stylesheet" && response.body != "<!DOCTYPE html>start page") {
        std::abort();
      }
    } else if (response.status != 400 || !(flags & 1) || !response.body.starts_with("asset not found: ")) {
      std::abort();  // only a store without the start page may fail a request
    }
  });
  if (answers != 1) std::abort();

  // resolve_asset alone, with the raw bytes as the request path.
  const AssetResolution resolution = resolve_asset(store, rest);
  if (const auto* asset = std::get_if<ResolvedAsset>(&resolution); asset && asset->body.starts_with(kPoison)) {
    std::abort();
  }
  return 0;
}

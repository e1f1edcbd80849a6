// velmora_pack_assets: the build step that compresses the front end into the embedded asset store.
//
//   velmora_pack_assets --output <generated.cpp> <key>=<file>...
//
// Each file becomes one Brotli stream under its key (e.g. /index.html=build/web/index.html); the
// output defines velmora::make_embedded_asset_store() over the packed table. Before writing, every
// entry is read back through AssetStore::get and compared with its file, so a build never ships a
// store that does not give back what went in. The output is rewritten only when it changes.
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/asset_store.hpp"
#include "frontend/tools/asset_pack.hpp"
#include "frontend/tools/generated_source.hpp"

namespace {

// Nothing when the file cannot be read. (Read by size: GCC 12's -Wnull-dereference misfires on
// istreambuf_iterator.)
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) {
    return std::nullopt;
  }
  std::string content(static_cast<std::size_t>(file.tellg()), '\0');
  file.seekg(0);
  file.read(content.data(), static_cast<std::streamsize>(content.size()));
  if (!file) {
    return std::nullopt;
  }
  return content;
}

void write_file_if_changed(const std::string& path, const std::string& content) {
  if (read_file(path) == content) {
    return;
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
  file.close();
  if (!file) {
    throw std::runtime_error("cannot write " + path);
  }
}

int run(const std::vector<std::string_view>& args) {
  std::string output;
  std::vector<velmora::pack::PlainAsset> assets;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--output" && i + 1 < args.size()) {
      output = args[++i];
      continue;
    }
    const std::size_t equals = args[i].find('=');
    if (equals == std::string_view::npos) {
      throw std::invalid_argument("expected <key>=<file>, got \"" + std::string(args[i]) + "\"");
    }
    const std::string path(args[i].substr(equals + 1));
    std::optional<std::string> bytes = read_file(path);
    if (!bytes) {
      throw std::runtime_error("cannot read " + path);
    }
    assets.push_back({std::string(args[i].substr(0, equals)), std::move(*bytes)});
  }
  if (output.empty()) {
    throw std::invalid_argument("usage: velmora_pack_assets --output <file.cpp> <key>=<file>...");
  }
  std::vector<velmora::pack::PlainAsset> originals = assets;

  const velmora::pack::PackedAssets packed(std::move(assets));
  const velmora::AssetStore store(packed.table());
  std::size_t plain_total = 0;
  std::size_t stream_total = 0;
  for (const velmora::pack::PlainAsset& original : originals) {
    if (store.get(original.key) != original.bytes) {
      throw std::runtime_error("packed asset " + original.key + " does not read back");
    }
    plain_total += original.bytes.size();
  }
  for (const auto& slot : packed.slots()) {
    stream_total += slot.stream.size();
  }
  write_file_if_changed(output, velmora::pack::generate_embedded_store_source(packed));
  std::cout << "velmora_pack_assets: " << originals.size() << " assets, " << plain_total
            << " bytes, " << stream_total << " compressed\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string_view>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::cerr << "velmora_pack_assets: " << error.what() << '\n';
    return 1;
  }
}

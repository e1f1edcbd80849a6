// Packing web files into an asset table: each compressed alone, then laid out by perfect hash.
#include "frontend/tools/asset_pack.hpp"

#include <brotli/encode.h>

#include <stdexcept>

#include "frontend/asset_key.hpp"
#include "frontend/tools/perfect_hash.hpp"

namespace velmora::pack {

namespace {

constexpr int kWindowBits = 22;

}  // namespace

std::vector<std::uint8_t> compress_asset(std::string_view plain) {
  std::vector<std::uint8_t> stream(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
  // Goes in as the buffer's capacity and comes back as the stream's actual length, which the
  // resize below trims to.
  std::size_t stream_size = stream.size();
  const bool done = BrotliEncoderCompress(
      BROTLI_MAX_QUALITY, kWindowBits, BROTLI_MODE_GENERIC, plain.size(),
      reinterpret_cast<const std::uint8_t*>(plain.data()), &stream_size, stream.data());
  if (!done) {
    throw std::runtime_error("Brotli compression failed");
  }
  stream.resize(stream_size);
  return stream;
}

PackedAssets::PackedAssets(std::vector<PlainAsset> assets) {
  std::vector<std::string_view> keys;
  keys.reserve(assets.size());
  for (const PlainAsset& asset : assets) {
    if (!is_storable_asset_key(asset.key)) {
      throw std::invalid_argument("not a storable asset key: \"" + asset.key + "\"");
    }
    // These views point into the strings of `assets`, so the layout must be built before the loop
    // below moves the keys out.
    keys.push_back(asset.key);
  }
  const PerfectHashLayout layout = build_perfect_hash(keys);
  hash_key_ = layout.hash_key;
  displacements_ = layout.displacements;
  slots_.resize(assets.size());
  for (std::size_t i = 0; i < assets.size(); ++i) {
    // Input order becomes slot order here: with slot_of = {2, 0, 1}, assets[0] lands in slots_[2].
    Slot& slot = slots_[layout.slot_of[i]];
    slot.stream = compress_asset(assets[i].bytes);
    slot.plain_size = assets[i].bytes.size();
    slot.key = std::move(assets[i].key);
  }
  entries_.reserve(slots_.size());
  // Entries view the keys and streams inside slots_, so they are made only once every slot is
  // filled, and slots_ must not change afterwards.
  for (const Slot& slot : slots_) {
    entries_.push_back(AssetEntry{slot.key, slot.stream});
  }
}

// The table views this object's vectors, so it must not outlive the object.
AssetTable PackedAssets::table() const noexcept {
  return AssetTable{hash_key_, displacements_, entries_};
}

}  // namespace velmora::pack

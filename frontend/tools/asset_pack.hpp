// Packing web files into an asset table: each compressed alone, then laid out by perfect hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/asset_store.hpp"

namespace velmora::pack {

// One web file before packing: its asset key and its plain bytes.
struct PlainAsset {
  std::string key;
  std::string bytes;
};

// One Brotli stream holding the whole input: best quality (11), 22-bit window (4 MiB).
[[nodiscard]] std::vector<std::uint8_t> compress_asset(std::string_view plain);

// Packed assets, owning their keys and streams in slot order, with the table that views them.
// Built in place and never moved, so the table's views stay valid as long as the object lives.
class PackedAssets {
 public:
  struct Slot {
    std::string key;
    std::vector<std::uint8_t> stream;
    std::size_t plain_size = 0;
  };

  // Throws std::invalid_argument for a key that no store can hold (see is_storable_asset_key)
  // or for duplicate keys.
  explicit PackedAssets(std::vector<PlainAsset> assets);
  PackedAssets(const PackedAssets&) = delete;
  PackedAssets& operator=(const PackedAssets&) = delete;

  [[nodiscard]] AssetTable table() const noexcept;
  [[nodiscard]] const std::vector<Slot>& slots() const noexcept { return slots_; }
  [[nodiscard]] std::uint64_t hash_key() const noexcept { return hash_key_; }
  [[nodiscard]] const std::vector<AssetDisplacement>& displacements() const noexcept {
    return displacements_;
  }

 private:
  std::vector<Slot> slots_;
  std::uint64_t hash_key_ = 0;
  std::vector<AssetDisplacement> displacements_;
  std::vector<AssetEntry> entries_;
};

}  // namespace velmora::pack

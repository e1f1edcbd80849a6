// Build-time construction of the asset table's perfect hash (hash and displace, "CHD").
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "frontend/asset_hash.hpp"

namespace velmora::pack {

// Where each key goes: `slot_of[i]` is the slot of keys[i]; lookups use `hash_key` and
// `displacements` exactly as AssetStore::find does.
struct PerfectHashLayout {
  std::uint64_t hash_key = 0;
  std::vector<AssetDisplacement> displacements;
  std::vector<std::size_t> slot_of;
};

// A minimal perfect hash over distinct keys (one slot per key), found deterministically: the same
// keys always give the same layout, so the generated source is reproducible. Throws
// std::invalid_argument for duplicate keys and std::runtime_error if no hash key works.
[[nodiscard]] PerfectHashLayout build_perfect_hash(std::span<const std::string_view> keys);

}  // namespace velmora::pack

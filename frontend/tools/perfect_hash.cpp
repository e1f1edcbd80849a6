// Build-time construction of the asset table's perfect hash (hash and displace, "CHD").
#include "frontend/tools/perfect_hash.hpp"

#include <algorithm>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace velmora::pack {

namespace {

// Average keys per bucket, as in Belazzougui, Botelho and Dietzfelbinger, "Hash, displace, and
// compress" (2009); small buckets make displacements quick to find.
constexpr std::size_t kKeysPerBucket = 5;
constexpr std::size_t kHashKeyAttempts = 1000;

// Places every bucket (largest first) at the first displacement whose slots are all free; nothing
// when some bucket fits nowhere under this hash key.
std::optional<PerfectHashLayout> try_hash_key(std::span<const std::string_view> keys,
                                              std::uint64_t hash_key) {
  const std::size_t slots = keys.size();
  const std::size_t bucket_count = (slots + kKeysPerBucket - 1) / kKeysPerBucket;
  std::vector<AssetKeyHash> hashes;
  hashes.reserve(slots);
  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < slots; ++i) {
    hashes.push_back(hash_asset_key(keys[i], hash_key));
    buckets[hashes.back().bucket % bucket_count].push_back(i);
  }
  std::vector<std::size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return buckets[a].size() > buckets[b].size();
  });

  PerfectHashLayout layout{hash_key, std::vector<AssetDisplacement>(bucket_count),
                           std::vector<std::size_t>(slots)};
  std::vector<bool> taken(slots, false);
  std::vector<std::size_t> placed;
  for (const std::size_t bucket : order) {
    bool fitted = buckets[bucket].empty();
    for (std::uint32_t d1 = 0; d1 < slots && !fitted; ++d1) {
      for (std::uint32_t d2 = 0; d2 < slots && !fitted; ++d2) {
        const AssetDisplacement displacement{d1, d2};
        placed.clear();
        fitted = true;
        for (const std::size_t key : buckets[bucket]) {
          const std::size_t slot = asset_slot(hashes[key], displacement, slots);
          if (taken[slot] || std::find(placed.begin(), placed.end(), slot) != placed.end()) {
            fitted = false;
            break;
          }
          placed.push_back(slot);
        }
        if (fitted) {
          layout.displacements[bucket] = displacement;
          for (std::size_t i = 0; i < placed.size(); ++i) {
            taken[placed[i]] = true;
            layout.slot_of[buckets[bucket][i]] = placed[i];
          }
        }
      }
    }
    if (!fitted) {
      return std::nullopt;
    }
  }
  return layout;
}

}  // namespace

PerfectHashLayout build_perfect_hash(std::span<const std::string_view> keys) {
  const std::set<std::string_view> distinct(keys.begin(), keys.end());
  if (distinct.size() != keys.size()) {
    throw std::invalid_argument("the asset keys are not distinct");
  }
  if (keys.empty()) {
    return {};
  }
  // Successive hash keys from a fixed start: reproducible, and well spread by the hash's mixing.
  std::uint64_t hash_key = 0;
  for (std::size_t attempt = 0; attempt < kHashKeyAttempts; ++attempt) {
    hash_key = mix_hash_bits(hash_key + 0x9e3779b97f4a7c15ULL);
    if (std::optional<PerfectHashLayout> layout = try_hash_key(keys, hash_key)) {
      return std::move(*layout);
    }
  }
  throw std::runtime_error("no perfect hash found for " + std::to_string(keys.size()) +
                           " asset keys");
}

}  // namespace velmora::pack

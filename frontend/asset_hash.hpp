// The asset table's hash, shared by the build-time packer and the run-time lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmora {

// The table is a hash-and-displace perfect hash (CHD): a key's hash picks a bucket, the bucket's
// displacement pair moves the key's two other hash values to its own slot. One hash, one slot
// read and one key comparison per lookup; absent keys land on some slot and fail the comparison.
struct AssetKeyHash {
  std::uint32_t bucket;
  std::uint32_t f1;
  std::uint32_t f2;
};

struct AssetDisplacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

// splitmix64's finaliser: spreads every input bit over the whole word.
constexpr std::uint64_t mix_hash_bits(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

// FNV-1a over the key's bytes from a state seeded by the table's hash key, then mixed twice.
constexpr AssetKeyHash hash_asset_key(std::string_view key, std::uint64_t hash_key) {
  std::uint64_t state = 0xcbf29ce484222325ULL ^ mix_hash_bits(hash_key);
  for (const char c : key) {
    state ^= static_cast<unsigned char>(c);
    state *= 0x100000001b3ULL;
  }
  const std::uint64_t first = mix_hash_bits(state);
  const std::uint64_t second = mix_hash_bits(state ^ 0x9e3779b97f4a7c15ULL);
  return {static_cast<std::uint32_t>(first >> 32), static_cast<std::uint32_t>(first),
          static_cast<std::uint32_t>(second)};
}

// The slot of a key with hash `h` under displacement `d`, in a table of `slots` entries (> 0).
// The sum cannot overflow 64 bits: (2^32 - 1)^2 + 2 * (2^32 - 1) < 2^64.
constexpr std::size_t asset_slot(const AssetKeyHash& h, AssetDisplacement d, std::size_t slots) {
  const std::uint64_t mixed =
      std::uint64_t{h.f1} + std::uint64_t{d.d1} * std::uint64_t{h.f2} + std::uint64_t{d.d2};
  return static_cast<std::size_t>(mixed % slots);
}

}  // namespace velmora

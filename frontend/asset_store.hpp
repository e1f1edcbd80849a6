// The embedded asset store: whole files kept as Brotli streams, found by exact key.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "frontend/asset_hash.hpp"

namespace velmora {

// One stored file: its asset key ("/" + path, e.g. "/index.html") and the whole file as one
// Brotli stream (RFC 7932, 22-bit window). Only the compressed bytes are kept.
struct AssetEntry {
  std::string_view key;
  std::span<const std::uint8_t> stream;
};

// The immutable lookup table made at build time: `entries` lie in slot order and `displacements`
// holds one pair per bucket (see asset_hash.hpp). Both views point at data that outlives the
// store, normally read-only data of the executable.
struct AssetTable {
  std::uint64_t hash_key = 0;
  std::span<const AssetDisplacement> displacements;
  std::span<const AssetEntry> entries;
};

class AssetStore {
 public:
  // A store without entries: every lookup finds nothing.
  AssetStore() = default;
  explicit AssetStore(AssetTable table) noexcept : table_(table) {}

  // The plain bytes stored under exactly `key`, decompressed anew on every call; nothing when
  // no entry has that key or when its stream does not decode.
  [[nodiscard]] std::optional<std::string> get(std::string_view key) const;

  // The entry stored under exactly `key`, still compressed; nullptr when there is none.
  [[nodiscard]] const AssetEntry* find(std::string_view key) const noexcept;

  [[nodiscard]] std::span<const AssetEntry> entries() const noexcept { return table_.entries; }

 private:
  AssetTable table_;
};

// Decodes one whole Brotli stream, as AssetStore::get does: 4 KiB input and output work buffers,
// the result's initial capacity the compressed length. Nothing when the stream is malformed,
// truncated, or followed by bytes that are not part of it.
[[nodiscard]] std::optional<std::string> decompress_asset(std::span<const std::uint8_t> stream);

}  // namespace velmora

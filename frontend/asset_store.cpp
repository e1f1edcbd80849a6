// The embedded asset store: perfect-hash lookup and Brotli decoding of one entry.
#include "frontend/asset_store.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace velmora {

namespace {

// Finds a key in a perfect-hash table and unpacks the Brotli stream stored there. A lookup
// computes one slot and checks the key in it; decoding then creates its own decoder and loops over
// a fixed output buffer until the stream ends or fails.
constexpr std::size_t kWorkBufferSize = 4096;

// Lets unique_ptr free the decoder on every return path of decompress_asset.
struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const noexcept { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

const AssetEntry* AssetStore::find(std::string_view key) const noexcept {
  // Without this check, the modulo below would divide by zero when there are no displacements.
  if (table_.entries.empty() || table_.displacements.empty()) {
    return nullptr;
  }
  const AssetKeyHash hash = hash_asset_key(key, table_.hash_key);
  const AssetDisplacement displacement =
      table_.displacements[hash.bucket % table_.displacements.size()];
  const AssetEntry& entry = table_.entries[asset_slot(hash, displacement, table_.entries.size())];
  // A key that was never packed still hashes to some slot, so only this comparison tells it from a
  // stored one.
  return entry.key == key ? &entry : nullptr;
}

std::optional<std::string> AssetStore::get(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (entry == nullptr) {
    return std::nullopt;
  }
  return decompress_asset(entry->stream);
}

std::optional<std::string> decompress_asset(std::span<const std::uint8_t> stream) {
  const std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) {
    return std::nullopt;
  }
  std::string plain;
  plain.reserve(stream.size());
  std::array<std::uint8_t, kWorkBufferSize> output{};
  std::size_t consumed = 0;
  for (;;) {
    // The input is already in memory: each call is offered the next slice of at most 4 KiB.
    const std::size_t offered = std::min(kWorkBufferSize, stream.size() - consumed);
    std::size_t available_in = offered;
    const std::uint8_t* next_in = stream.data() + consumed;
    std::size_t available_out = output.size();
    std::uint8_t* next_out = output.data();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // The decoder lowers available_in by what it read: 4096 offered with 96 left advances by 4000,
    // and the rest is offered again.
    consumed += offered - available_in;
    plain.append(reinterpret_cast<const char*>(output.data()), output.size() - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // An entry is exactly one stream: trailing bytes mean it is not what the packer wrote.
        if (consumed != stream.size()) {
          return std::nullopt;
        }
        return plain;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (consumed == stream.size()) {
          return std::nullopt;  // truncated
        }
        break;
      // The output buffer was emptied above, so the next pass simply calls again, even with no
      // input left.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace velmora

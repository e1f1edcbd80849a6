// The build step: key checks, reproducible output, and the generated source.
#include "frontend/tools/asset_pack.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "frontend/tools/generated_source.hpp"
#include "frontend/tools/perfect_hash.hpp"
#include "test_support.hpp"

namespace velmora {
namespace {

// Tests the packing of files into a store: PackedAssets checks the keys and compresses the
// contents, generate_embedded_store_source writes the result as C++ text, and build_perfect_hash
// gives keys their slots. A packed list is examined both as a live AssetStore, through table(),
// and as generated source.
TEST(PackedAssets, RefusesKeysThatNoStoreCanHold) {
  for (const std::string key : {"", "/", "index.html", "/a/../b", "/C:/x", "/a\\b", "/a//b"}) {
    EXPECT_THROW(pack::PackedAssets(std::vector<pack::PlainAsset>{{key, "x"}}),
                 std::invalid_argument)
        << key;
  }
}

TEST(PackedAssets, RefusesDuplicateKeys) {
  EXPECT_THROW(pack::PackedAssets({{"/a", "1"}, {"/b", "2"}, {"/a", "3"}}), std::invalid_argument);
}

TEST(PackedAssets, AnEmptyListGivesAnEmptyStore) {
  const pack::PackedAssets packed(std::vector<pack::PlainAsset>{});
  const AssetStore store(packed.table());
  EXPECT_EQ(store.get("/index.html"), std::nullopt);
  EXPECT_NE(pack::generate_embedded_store_source(packed).find("return AssetStore();"),
            std::string::npos);
}

TEST(PackedAssets, StreamsUseA22BitWindow) {
  // RFC 7932, 9.1: a stream opens with WBITS, read from the lowest bits of its first byte: a 1,
  // then three bits n, and WBITS = 17 + n when n is not 0.
  const pack::PackedAssets packed(test::embedded_files());
  for (const auto& slot : packed.slots()) {
    // front() on an empty stream would be undefined, hence the ASSERT.
    ASSERT_FALSE(slot.stream.empty());
    const unsigned first = slot.stream.front();
    EXPECT_EQ(first & 0x1U, 1U) << slot.key;
    // A window of 22 needs n = 5, so the low four bits of the byte are 1011: the 1, then 101 above
    // it.
    EXPECT_EQ(17 + ((first >> 1) & 0x7U), 22U) << slot.key;
  }
}

TEST(GeneratedSource, IsReproducibleAndNamesEveryKey) {
  const pack::PackedAssets first(test::embedded_files());
  const pack::PackedAssets second(test::embedded_files());
  const std::string source = pack::generate_embedded_store_source(first);
  // Packs the same files twice, so a choice that varies between runs of the packer would show as a
  // difference in the text.
  EXPECT_EQ(source, pack::generate_embedded_store_source(second));
  for (const auto& slot : first.slots()) {
    // Looks for the key unescaped, which works only for keys the generator writes as they are.
    EXPECT_NE(source.find("{\"" + slot.key + "\", kStream"), std::string::npos) << slot.key;
  }
  EXPECT_NE(source.find("AssetStore make_embedded_asset_store() noexcept"), std::string::npos);
}

TEST(GeneratedSource, EscapesKeysThatAreNotPlainAscii) {
  const pack::PackedAssets packed(std::vector<pack::PlainAsset>{{"/caf\xC3\xA9 \"q\"?.txt", "x"}});
  const std::string source = pack::generate_embedded_store_source(packed);
  // Octal escapes stand for the bytes: C3 A9 is \303\251, the quote 22 is \042 and the question
  // mark 3F is \077. An octal escape takes at most three digits, so a digit that follows cannot be
  // drawn into it.
  EXPECT_NE(source.find(R"("/caf\303\251 \042q\042\077.txt")"), std::string::npos);
}

TEST(PerfectHash, GivesEveryKeyItsOwnSlot) {
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    names.push_back("/k" + std::to_string(i));
  }
  // These views point into names, which must stay unchanged while they are used.
  const std::vector<std::string_view> keys(names.begin(), names.end());
  const pack::PerfectHashLayout layout = pack::build_perfect_hash(keys);
  std::vector<bool> used(keys.size(), false);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const AssetKeyHash hash = hash_asset_key(keys[i], layout.hash_key);
    // Repeats a lookup by hand: the hash picks a displacement by its bucket, and both together
    // give the slot, which must be the one the builder recorded.
    const AssetDisplacement d = layout.displacements[hash.bucket % layout.displacements.size()];
    const std::size_t slot = asset_slot(hash, d, keys.size());
    EXPECT_EQ(slot, layout.slot_of[i]);
    // With as many slots as keys, no slot used twice also means that none is left empty.
    EXPECT_FALSE(used[slot]);
    used[slot] = true;
  }
}

}  // namespace
}  // namespace velmora

// The asset store: the embedded entries, exact-key lookup, and streams that do not decode.
#include "frontend/asset_store.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "frontend/embedded_assets.hpp"
#include "frontend/tools/asset_pack.hpp"
#include "test_support.hpp"

namespace velmora {
namespace {

using test::kPageKey;
using test::kScriptKey;
using test::kStylesheetKey;

// Takes one store and compares its entries with what the build should have embedded: files byte
// for byte with their sources, the compiled catalogues by their opening and one pair.
TEST(EmbeddedAssetStore, HoldsTheStartOfflineAndStoppedPagesWithTheirFiles) {
  const AssetStore store = make_embedded_asset_store();
  // The ten comparisons below plus the catalogues make 11, so adding an embedded file means
  // raising this count and adding its own check. An extra entry would otherwise go unnoticed.
  ASSERT_EQ(store.entries().size(), 11U);
  // The start page is compared with a helper's result, while the other files are compared with a
  // source file read directly.
  EXPECT_EQ(store.get(kPageKey), test::expected_start_page());
  EXPECT_EQ(store.get(kScriptKey), test::read_source_file("frontend/assets/index-DdG3jFR9.js"));
  EXPECT_EQ(store.get(kStylesheetKey),
            test::read_source_file("frontend/assets/index-pSGieOOU.css"));
  EXPECT_EQ(store.get("/offline.html"), test::read_source_file("frontend/offline.html"));
  EXPECT_EQ(store.get("/assets/offline.js"), test::read_source_file("frontend/assets/offline.js"));
  EXPECT_EQ(store.get("/assets/offline.css"),
            test::read_source_file("frontend/assets/offline.css"));
  EXPECT_EQ(store.get("/stopped.html"), test::read_source_file("frontend/stopped.html"));
  EXPECT_EQ(store.get("/assets/stopped.js"), test::read_source_file("frontend/assets/stopped.js"));
  // Key and source path need not match: this icon is served from /assets/ but read from
  // resources/icons/.
  EXPECT_EQ(store.get("/assets/icon.png"), test::read_source_file("resources/icons/512x512.png"));
  EXPECT_EQ(store.get("/assets/page_language.js"), test::read_source_file("frontend/assets/page_language.js"));
  // The pages' texts in every language but English, compiled from po/ by the build.
  const std::optional<std::string> catalogues = store.get("/assets/catalogues.js");
  // An assertion, because the lines below dereference the optional.
  ASSERT_TRUE(catalogues);
  EXPECT_TRUE(catalogues->starts_with("// The program's own texts")) << *catalogues;
  EXPECT_NE(catalogues->find(R"("Try again": "Повторить")"), std::string::npos) << *catalogues;
}

// The strict comparison means that an entry stored as is, or one that grew, fails.
TEST(EmbeddedAssetStore, KeepsEveryTextEntryCompressed) {
  const AssetStore store = make_embedded_asset_store();
  for (const AssetEntry& entry : store.entries()) {
    const std::optional<std::string> plain = store.get(entry.key);
    ASSERT_TRUE(plain) << entry.key;
    // The icon is a PNG, compressed already.
    if (!entry.key.ends_with(".png")) {
      EXPECT_LT(entry.stream.size(), plain->size()) << entry.key;
    }
  }
}

// Each key differs from a real one in a single respect, such as case, a missing or doubled slash,
// a trailing space, or a backslash. The last needs its explicit length: "/index.html" is 11
// characters, and the 12th is a NUL that a plain literal conversion would drop.
TEST(EmbeddedAssetStore, MatchesKeysAsExactBytes) {
  const AssetStore store = make_embedded_asset_store();
  const std::string_view absent[] = {
      "",
      "/",
      "index.html",
      "/INDEX.HTML",
      "/index.html ",
      "/index.html/",
      "//index.html",
      "/index.htm",
      "/assets/index-ddg3jfr9.js",
      "/assets\\index-DdG3jFR9.js",
      std::string_view("/index.html\0", 12),
  };
  for (const std::string_view key : absent) {
    // Both lookups are checked, so neither may normalise a key that the other takes literally.
    EXPECT_EQ(store.find(key), nullptr) << key;
    EXPECT_EQ(store.get(key), std::nullopt) << key;
  }
}

TEST(AssetStore, EmptyStoreFindsNothing) {
  const AssetStore store;
  EXPECT_EQ(store.get(kPageKey), std::nullopt);
  EXPECT_TRUE(store.entries().empty());
}

// One small fixture: the embedded files, with the start page's stream replaced by bad bytes.
struct BadStream {
  const char* name;
  // A plain function pointer, so the lambdas in the table below must not capture. It returns a
  // vector of its own, and the good stream is only read.
  std::vector<std::uint8_t> (*make)(std::span<const std::uint8_t> good);
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const BadStream& c, std::ostream* os) { *os << c.name; }

class CorruptStream : public testing::TestWithParam<BadStream> {};

// Separates finding from decoding: the entry stays in the table, so find still returns it, while
// get reports a stream that does not decode like a missing key.
TEST_P(CorruptStream, CountsAsAbsent) {
  test::FixtureStore fixture(test::embedded_files());
  const std::vector<std::uint8_t> bad = GetParam().make(fixture.stream_of(kPageKey));
  fixture.replace_stream(kPageKey, bad);
  const AssetStore store = fixture.store();
  EXPECT_NE(store.find(kPageKey), nullptr);
  EXPECT_EQ(store.get(kPageKey), std::nullopt);
  // The damage stays with its own entry; a neighbour in the same store still decodes.
  EXPECT_TRUE(store.get(kScriptKey));
}

// The cases cover streams that end too early, streams with bytes left over and bytes that are no
// stream. Those with leftovers matter because a decoder may reach a proper end and still have to
// reject the rest.
INSTANTIATE_TEST_SUITE_P(
    Streams, CorruptStream,
    testing::Values(
        BadStream{"Empty",
                  [](std::span<const std::uint8_t>) { return std::vector<std::uint8_t>{}; }},
        BadStream{"Garbage",
                  [](std::span<const std::uint8_t>) {
                    return std::vector<std::uint8_t>{0xff, 0xff, 0xff, 0xff, 0x00, 0x13, 0x37};
                  }},
        BadStream{"Truncated",
                  [](std::span<const std::uint8_t> good) {
                    return std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2);
                  }},
        BadStream{"LastByteMissing",
                  [](std::span<const std::uint8_t> good) {
                    // Needs a good stream of at least one byte, as end() - 1 is invalid on an
                    // empty span.
                    return std::vector<std::uint8_t>(good.begin(), good.end() - 1);
                  }},
        BadStream{"TrailingBytes",
                  [](std::span<const std::uint8_t> good) {
                    std::vector<std::uint8_t> bad(good.begin(), good.end());
                    bad.push_back(0x00);
                    return bad;
                  }},
        BadStream{"TwoStreams",
                  [](std::span<const std::uint8_t> good) {
                    std::vector<std::uint8_t> bad(good.begin(), good.end());
                    // Two whole streams back to back: get must not return the first one's text,
                    // nor both joined.
                    bad.insert(bad.end(), good.begin(), good.end());
                    return bad;
                  }},
        BadStream{"EmptyStreamHeaderInFront",
                  [](std::span<const std::uint8_t> good) {
                    // 0xff 0xff: a 24-bit window, then a last, empty meta-block; the rest trails.
                    std::vector<std::uint8_t> bad{0xff, 0xff};
                    // Skips the two bytes that were replaced, so the result is as long as the good
                    // stream and its size gives nothing away.
                    bad.insert(bad.end(), good.begin() + 2, good.end());
                    return bad;
                  }}),
    test::CaseName());

TEST(DecompressAsset, RoundTripsBeyondTheWorkBuffers) {
  // Over 4 KiB in and out, so both work buffers are refilled many times.
  std::mt19937 random(7);
  std::string plain;
  for (int i = 0; i < 300000; ++i) {
    // Four equally likely letters carry about 2 bits each, so 300000 of them cannot shrink far
    // below 75000 bytes. The fixed seed gives the same text on every run.
    plain.push_back(static_cast<char>('a' + random() % 4));
  }
  const std::vector<std::uint8_t> stream = pack::compress_asset(plain);
  // Guards the test itself: if the stream shrank to a few buffers' worth, the round trip would no
  // longer exercise the refills.
  ASSERT_GT(stream.size(), 4096U * 4);
  EXPECT_EQ(decompress_asset(stream), plain);
}

TEST(DecompressAsset, RoundTripsEmptyAndBinaryFiles) {
  // The length of 7 keeps the NULs at both ends; without it the string would stop at the first and
  // be empty.
  const std::string binary("\0\x01\xff\xfe\r\n\0", 7);
  // The 70000 zeros are the opposite of the random text above: a tiny stream that expands into a
  // large output.
  for (const std::string& plain : {std::string(), binary, std::string(70000, '\0')}) {
    EXPECT_EQ(decompress_asset(pack::compress_asset(plain)), plain);
  }
}

TEST(PackedAssetStore, FindsEveryKeyOfALargeTableAndNothingElse) {
  std::vector<pack::PlainAsset> assets;
  // The number in the file name makes all 300 keys distinct, while i % 7 spreads them over seven
  // directories with long shared prefixes.
  for (int i = 0; i < 300; ++i) {
    assets.push_back({"/dir" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".txt",
                      "content " + std::to_string(i)});
  }
  const pack::PackedAssets packed(assets);
  const AssetStore store(packed.table());
  for (const pack::PlainAsset& asset : assets) {
    EXPECT_EQ(store.get(asset.key), asset.bytes) << asset.key;
  }
  // A thousand absent keys of the same shape as real ones. In a table without spare slots an
  // absent key may land on another key's entry, so the lookup has to compare the key itself.
  for (int i = 300; i < 1300; ++i) {
    EXPECT_EQ(store.find("/dir0/file" + std::to_string(i) + ".txt"), nullptr);
  }
}

// Three files give three slots, none spare, and 3 / 5 rounded up gives one bucket. A change in the
// number of files returned by the helper changes both figures.
TEST(PackedAssetStore, TableHasOneSlotPerEntryAndAboutOneBucketPerFiveKeys) {
  const pack::PackedAssets packed(test::embedded_files());
  EXPECT_EQ(packed.slots().size(), 3U);
  EXPECT_EQ(packed.displacements().size(), 1U);
}

}  // namespace
}  // namespace velmora

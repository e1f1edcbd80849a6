// Serving the private origin: the documented edge cases, bad input, and the two kinds of response.
#include "frontend/asset_serving.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/embedded_assets.hpp"
#include "test_support.hpp"

namespace velmora {
namespace {

using test::kPageKey;
using test::kScriptKey;
using test::kStylesheetKey;
using namespace std::string_literals;
using Headers = std::vector<std::pair<std::string, std::string>>;

// Tests how an address becomes a response, both whole, through answer_asset_request, and in its
// steps: request_path_for cuts out the path, normalise_request_path decodes it, resolve_asset
// finds the asset and content_type_for chooses the type. The whole requests go through answer(),
// against the embedded store or a FixtureStore filled by the test. Where the store has a readable
// start page, a path that matches nothing gets that page with status 200; otherwise the answer is
// status 400 with a text that names the path.
constexpr std::string_view kOrigin = "http://velmora.localhost";

// Answers one request, checking that the responder is called exactly once before the return.
AssetResponse answer(const AssetStore& store, std::string_view url,
                     std::string_view origin = kOrigin) {
  // The responder captures these two locals by reference, so a call after the return would write
  // to variables that no longer exist.
  int calls = 0;
  AssetResponse response;
  answer_asset_request(store, url, origin, [&](AssetResponse r) {
    ++calls;
    response = std::move(r);
  });
  EXPECT_EQ(calls, 1) << url;
  return response;
}

// One address and the answer expected for it. The key and the type are separate because a fallback
// can serve the start page under the type of the path asked for: "/missing.svg" gets the page's
// bytes as image/svg+xml.
struct ServedCase {
  const char* name;
  // Owned, because origin_plus builds most addresses at run time, while the views below point at
  // constants and literals.
  std::string url;
  std::string_view key;  // whose bytes make the body
  std::string_view type;
};

// Lets GoogleTest print a case as its address instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ServedCase& c) { return out << c.url; }

class ServedFromEmbeddedStore : public testing::TestWithParam<ServedCase> {};

// The status is 200 in every row, bad input included, because the embedded store has a start page
// to fall back to.
TEST_P(ServedFromEmbeddedStore, AnswersWithTheAssetItsTypeAndTheOrigin) {
  const AssetStore store = make_embedded_asset_store();
  const ServedCase& c = GetParam();
  const AssetResponse response = answer(store, c.url);
  EXPECT_EQ(response.status, 200);
  // The headers are an ordered list, so their order is part of what is checked.
  EXPECT_EQ(response.headers, (Headers{{"Access-Control-Allow-Origin", std::string(kOrigin)},
                                       {"Content-Type", std::string(c.type)}}));
  // value() throws when the store lacks the key, so a mistaken key in a row fails the test instead
  // of matching an empty body.
  EXPECT_EQ(response.body, store.get(c.key).value());
}

// Adds no separator: the path brings its own slash, and an empty path gives the bare origin.
std::string origin_plus(std::string_view path) { return std::string(kOrigin) + std::string(path); }

// The documented requests, one row each (the store with no start page is below).
// GET, HEAD and POST to one address get one answer by construction: the handler takes nothing
// of a request but its address.
INSTANTIATE_TEST_SUITE_P(
    Part21EdgeCases, ServedFromEmbeddedStore,
    testing::Values(
        ServedCase{"BareOrigin", origin_plus(""), kPageKey, "text/html"},
        ServedCase{"RootPath", origin_plus("/"), kPageKey, "text/html"},
        ServedCase{"StartPageByName", origin_plus("/index.html"), kPageKey, "text/html"},
        ServedCase{"QueryIgnored", origin_plus("/assets/index-DdG3jFR9.js?v=2"), kScriptKey,
                   "text/javascript"},
        ServedCase{"EncodedHyphen", origin_plus("/assets/index%2DDdG3jFR9.js"), kScriptKey,
                   "text/javascript"},
        ServedCase{"EncodedBackslash", origin_plus("/assets%5Cindex-DdG3jFR9.js"), kScriptKey,
                   "text/javascript"},
        ServedCase{"DoubledSeparator", origin_plus("/assets//index-DdG3jFR9.js"), kScriptKey,
                   "text/javascript"},
        ServedCase{"OneTrailingSlash", origin_plus("/assets/index-DdG3jFR9.js/"), kScriptKey,
                   "text/javascript"},
        ServedCase{"HtmlFallback", origin_plus("/index"), kPageKey, "text/html"},
        ServedCase{"KeysAreCaseSensitive", origin_plus("/INDEX.HTML"), kPageKey, "text/html"},
        ServedCase{"MissingScriptSniffedAsHtml", origin_plus("/missing.js"), kPageKey, "text/html"},
        ServedCase{"MissingSvgNotSniffed", origin_plus("/missing.svg"), kPageKey, "image/svg+xml"},
        ServedCase{"OtherHostUnderThePrivateLabel",
                   "http://velmora.other.localhost/assets/index-DdG3jFR9.js", kPageKey,
                   "text/html"},
        ServedCase{"Stylesheet", origin_plus("/assets/index-pSGieOOU.css"), kStylesheetKey,
                   "text/css"}),
    test::CaseName());

// Bad input: nothing crashes, nothing is read from anywhere but the store, and whatever cannot
// name a stored asset falls through to the start page.
INSTANTIATE_TEST_SUITE_P(
    BadInput, ServedFromEmbeddedStore,
    testing::Values(
        ServedCase{"LonePercent", origin_plus("/%"), kPageKey, "text/html"},
        ServedCase{"PercentAtEnd", origin_plus("/assets/index-DdG3jFR9.js%"), kPageKey,
                   "text/html"},
        ServedCase{"PercentOneDigit", origin_plus("/assets/index-DdG3jFR9.js%4"), kPageKey,
                   "text/html"},
        ServedCase{"PercentNotHex", origin_plus("/assets/index%zzDdG3jFR9.js"), kPageKey,
                   "text/html"},
        ServedCase{"LowerCaseHexEscape", origin_plus("/assets/index%2dDdG3jFR9.js"), kScriptKey,
                   "text/javascript"},
        ServedCase{"InvalidUtf8", origin_plus("/%FF%FE%80"), kPageKey, "text/html"},
        ServedCase{"OverlongSlashIsNoSeparator", origin_plus("/assets%C0%AFindex-DdG3jFR9.js"),
                   kPageKey, "text/html"},
        ServedCase{"EncodedSurrogate", origin_plus("/%ED%A0%80.js"), kPageKey, "text/html"},
        ServedCase{"NulAfterName", origin_plus("/assets/index-DdG3jFR9.js%00"), kPageKey,
                   "text/html"},
        ServedCase{"NulInName", origin_plus("/index%00.html"), kPageKey, "text/html"},
        ServedCase{"ParentComponents", origin_plus("/assets/../assets/index-DdG3jFR9.js"), kPageKey,
                   "text/html"},
        ServedCase{"EncodedParentComponents", origin_plus("/%2e%2e/%2e%2e/etc/passwd"), kPageKey,
                   "text/html"},
        ServedCase{"ParentWithBackslashes", origin_plus("/..%5C..%5Cwindows%5Cwin.ini"), kPageKey,
                   "text/html"},
        ServedCase{"ParentBeforeStartPage", origin_plus("/../index.html"), kPageKey, "text/html"},
        ServedCase{"DriveLetter", origin_plus("/C:/Windows/win.ini"), kPageKey, "text/html"},
        ServedCase{"DriveLetterBackslash", origin_plus("/c:%5Cindex.html"), kPageKey, "text/html"},
        ServedCase{"DriveRelative", origin_plus("/C:assets/index-DdG3jFR9.js"), kPageKey,
                   "text/html"},
        ServedCase{"UncPath", origin_plus("/%5C%5Cserver%5Cshare%5Cindex.html"), kPageKey,
                   "text/html"},
        ServedCase{"DotComponentsDropped", origin_plus("/./assets/./index-DdG3jFR9.js"), kScriptKey,
                   "text/javascript"},
        // One "/" is dropped before decoding, the other with the empty component; the type
        // follows the path asked for, whose extension is then "js/".
        ServedCase{"TwoTrailingSlashes", origin_plus("/assets/index-DdG3jFR9.js//"), kScriptKey,
                   "text/html"},
        ServedCase{"FragmentIgnored", origin_plus("/assets/index-DdG3jFR9.js#top?x"), kScriptKey,
                   "text/javascript"},
        ServedCase{"FolderOfAssets", origin_plus("/assets/"), kPageKey, "text/html"},
        ServedCase{"OnlySlashes", origin_plus("//"), kPageKey, "text/html"},
        ServedCase{"HttpsIsAnotherOrigin", "https://velmora.localhost/assets/index-DdG3jFR9.js",
                   kPageKey, "text/html"},
        ServedCase{"EmptyAddress", "", kPageKey, "text/html"},
        ServedCase{"LongPath", origin_plus("/" + std::string(1 << 20, 'a')), kPageKey, "text/html"},
        ServedCase{"ManyComponents", origin_plus([] {
                     // Builds 100,000 parent components, about 300,000 characters. They are kept
                     // in the key and not resolved, so the final "/index.html" does not match by
                     // name and the page comes from the fallback.
                     std::string path;
                     for (int i = 0; i < 100000; ++i) path += "/..";
                     return path + "/index.html";
                   }()),
                   kPageKey, "text/html"},
        ServedCase{"ManyBadEscapes", origin_plus([] {
                     // Each "%C3%" decodes to the first byte of a two-byte character and then a
                     // percent sign that starts no valid escape. Decoding and UTF-8 replacement
                     // therefore both have work to do 100,000 times in one path.
                     std::string path = "/";
                     for (int i = 0; i < 100000; ++i) path += "%C3%";
                     return path;
                   }()),
                   kPageKey, "text/html"}),
    test::CaseName());

TEST(AnswerAssetRequest, BareOriginAndStartPageByNameGiveTheSameBytes) {
  const AssetStore store = make_embedded_asset_store();
  EXPECT_EQ(answer(store, kOrigin).body, answer(store, origin_plus("/index.html")).body);
  // The comparison above would also hold for two equal wrong bodies; this one ties them to the
  // real page.
  EXPECT_EQ(answer(store, kOrigin).body, test::expected_start_page());
}

TEST(AnswerAssetRequest, SendsThePrivateOriginItIsGiven) {
  // The Linux backend's engine serves a custom scheme: the origin is a parameter, not a constant.
  const AssetStore store = make_embedded_asset_store();
  // The path has to be cut after the origin passed in: measured against kOrigin this address would
  // not match, and the start page would come back instead of the script.
  const AssetResponse response =
      answer(store, "velmora://localhost/assets/index-DdG3jFR9.js", "velmora://localhost");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.headers, (Headers{{"Access-Control-Allow-Origin", "velmora://localhost"},
                                       {"Content-Type", "text/javascript"}}));
  EXPECT_EQ(response.body, store.get(kScriptKey));
}

// With no start page in the store, unmatched paths end in the one failure answer.
struct NotFoundCase {
  const char* name;
  std::string url;
  // The whole body expected: a fixed prefix, then the decoded path without its first slash. It is
  // a std::string so that a row can hold a NUL.
  std::string message;
};

std::ostream& operator<<(std::ostream& out, const NotFoundCase& c) { return out << c.url; }

class WithoutStartPage : public testing::TestWithParam<NotFoundCase> {};

TEST_P(WithoutStartPage, AnswersStatus400WithTheNotFoundText) {
  // The store has a script and a page but no "/index.html", so a miss here is not just the effect
  // of an empty store.
  test::FixtureStore fixture(
      {{std::string(kScriptKey), "console.log(1);\n"}, {"/about.html", "<p>about</p>\n"}});
  const AssetResponse response = answer(fixture.store(), GetParam().url);
  EXPECT_EQ(response.status, 400);
  // The type comes first here and the origin second, the reverse of a successful answer.
  EXPECT_EQ(response.headers, (Headers{{"Content-Type", "text/plain"},
                                       {"Access-Control-Allow-Origin", std::string(kOrigin)}}));
  EXPECT_EQ(response.body, GetParam().message);
}

// The message shows the path as normalise_request_path leaves it: a bare origin names index.html,
// "//" names nothing, and backslashes stay although make_asset_key would split at them. In
// "/%FFa%E2%82" the byte FF becomes one replacement character, and the cut-off sequence E2 82
// becomes one for both its bytes. That literal is split before the "a", which would otherwise be
// read as a further hex digit of \xBD.
INSTANTIATE_TEST_SUITE_P(
    Requests, WithoutStartPage,
    testing::Values(NotFoundCase{"MissingScript", origin_plus("/missing.js"),
                                 "asset not found: missing.js"},
                    NotFoundCase{"Root", origin_plus("/"), "asset not found: index.html"},
                    NotFoundCase{"BareOrigin", std::string(kOrigin), "asset not found: index.html"},
                    NotFoundCase{"Decoded", origin_plus("/caf%C3%A9%20bar.js?q#f"),
                                 "asset not found: caf\xC3\xA9 bar.js"},
                    NotFoundCase{"InvalidUtf8Replaced", origin_plus("/%FFa%E2%82"),
                                 "asset not found: \xEF\xBF\xBD"
                                 "a\xEF\xBF\xBD"},
                    NotFoundCase{"BackslashesKept", origin_plus("/a%5Cb"), "asset not found: a\\b"},
                    NotFoundCase{"ParentKept", origin_plus("/../x"), "asset not found: ../x"},
                    NotFoundCase{"OnlySlashes", origin_plus("//"), "asset not found: "},
                    NotFoundCase{"NulKept", origin_plus("/a%00b"), "asset not found: a\0b"s}),
    test::CaseName());

TEST(WithoutStartPage, OtherAssetsAndFallbacksStillServe) {
  // Each file has its own text, so the body tells which one was found.
  test::FixtureStore fixture({{std::string(kScriptKey), "console.log(1);\n"},
                              {"/about.html", "<p>about</p>\n"},
                              {"/docs/index.html", "<!-- docs -->\n"}});
  const AssetStore store = fixture.store();
  EXPECT_EQ(answer(store, origin_plus("/assets/index-DdG3jFR9.js")).status, 200);
  // No asset is called "/about", so this is found by adding ".html".
  const AssetResponse about = answer(store, origin_plus("/about"));
  EXPECT_EQ(about.status, 200);
  EXPECT_EQ(about.body, "<p>about</p>\n");
  // The trailing slash is dropped, leaving "docs", and the folder's own index.html is found. This
  // needs no start page at the root.
  const AssetResponse docs = answer(store, origin_plus("/docs/"));
  EXPECT_EQ(docs.status, 200);
  EXPECT_EQ(docs.body, "<!-- docs -->\n");
  EXPECT_EQ(docs.headers.back().second, "text/html");
}

TEST(WithCorruptStartPage, FallsThroughAsIfItWereAbsent) {
  test::FixtureStore fixture(test::embedded_files());
  // Not a readable compressed stream, so the page's key is present but its content cannot be had.
  const std::vector<std::uint8_t> garbage{0x01, 0x02, 0x03};
  fixture.replace_stream(kPageKey, garbage);
  const AssetStore store = fixture.store();
  // With a sound page this request would get it with status 200; here it has to end like a request
  // to a store that has none.
  const AssetResponse missing = answer(store, origin_plus("/missing.js"));
  EXPECT_EQ(missing.status, 400);
  EXPECT_EQ(missing.body, "asset not found: missing.js");
  // The root names index.html itself, so the message does too.
  EXPECT_EQ(answer(store, origin_plus("/")).body, "asset not found: index.html");
  // One damaged stream must not keep the other assets from being served.
  EXPECT_EQ(answer(store, origin_plus("/assets/index-DdG3jFR9.js")).status, 200);
}

TEST(WithCorruptAsset, FallsBackToTheStartPage) {
  test::FixtureStore fixture(test::embedded_files());
  const std::vector<std::uint8_t> garbage{0xde, 0xad, 0xbe, 0xef};
  fixture.replace_stream(kScriptKey, garbage);
  // The address names the script exactly, yet its unreadable stream counts as a miss and the
  // search goes on to the start page.
  const AssetResponse response = answer(fixture.store(), origin_plus(kScriptKey));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, test::expected_start_page());
  // The body is now HTML, and the sniffed type wins over the ".js" in the address.
  EXPECT_EQ(response.headers.back().second, "text/html");
}

TEST(ResolveAsset, ReplacesInvalidUtf8OnlyInPages) {
  // FF never occurs in UTF-8, and C3 opens a two-byte character that the space does not complete.
  // Each is replaced on its own, so two bytes become two replacement characters of three bytes
  // each.
  const std::string invalid = "\xFF\xC3 words";
  test::FixtureStore fixture({{"/page.html", invalid}, {"/data.bin", invalid}});
  const AssetStore store = fixture.store();

  // Reaches "/page.html" through the ".html" fallback.
  const AssetResolution page = resolve_asset(store, "/page");
  ASSERT_TRUE(std::holds_alternative<ResolvedAsset>(page));
  EXPECT_EQ(std::get<ResolvedAsset>(page).body, "\xEF\xBF\xBD\xEF\xBF\xBD words");
  EXPECT_EQ(std::get<ResolvedAsset>(page).content_type, "text/html");

  const AssetResolution data = resolve_asset(store, "/data.bin");
  ASSERT_TRUE(std::holds_alternative<ResolvedAsset>(data));
  // Other files must arrive byte for byte, since replacing bytes would damage binary data.
  EXPECT_EQ(std::get<ResolvedAsset>(data).body, invalid);
  EXPECT_EQ(std::get<ResolvedAsset>(data).content_type, "application/octet-stream");
}

TEST(ResolveAsset, TypeFollowsThePathAskedForNotTheKeyFound) {
  // The only asset is plain words, so sniffing finds nothing and the extension decides. The paths
  // below all end at this one file: "/styles.css" gets its bytes labelled text/css.
  test::FixtureStore fixture(std::vector<pack::PlainAsset>{{"/index.html", "plain words\n"}});
  const AssetStore store = fixture.store();
  const auto type_of = [&](std::string_view path) {
    // std::get throws if the lookup failed, so a path that finds nothing cannot pass unnoticed.
    return std::get<ResolvedAsset>(resolve_asset(store, path)).content_type;
  };
  EXPECT_EQ(type_of("/"), "text/html");
  EXPECT_EQ(type_of("/styles.css"), "text/css");
  EXPECT_EQ(type_of("/notes.txt"), "text/plain");
  EXPECT_EQ(type_of("/data.json"), "application/json");
}

// Used by the two tests below: url is a whole address in the first, but in the second a path that
// may still be percent-encoded.
struct PathCase {
  std::string_view url;
  std::string_view path;
};

TEST(RequestPathFor, CutsTheQueryAndFragmentAndTheOrigin) {
  // The origin is compared as exact text, so another host, capital letters or https give an empty
  // path, which later stands for index.html. The cut is at whichever of "?" and "#" comes first:
  // "/a#b?c" gives "/a".
  const PathCase cases[] = {
      {"http://velmora.localhost", ""},
      {"http://velmora.localhost/", "/"},
      {"http://velmora.localhost/a/b.js?x=1#y", "/a/b.js"},
      {"http://velmora.localhost/a#b?c", "/a"},
      {"http://velmora.localhost?x", ""},
      {"http://velmora.other.localhost/a", ""},
      {"http://VELMORA.localhost/a", ""},
      {"https://velmora.localhost/a", ""},
      {"", ""},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(request_path_for(c.url, kOrigin), c.path) << c.url;
  }
}

TEST(NormaliseRequestPath, FollowsAlgorithm2Steps1To3) {
  // An empty path and a lone "/" become index.html before any slash is dropped, which is why "//"
  // loses one slash at each end and finishes empty. One trailing slash goes before decoding, so
  // "/a/" gives "a" but "/a%2F" keeps its decoded slash and gives "a/". A percent sign without two
  // hex digits stays as it is. The first character is then dropped whatever it is, so "x" ends up
  // empty.
  const PathCase cases[] = {
      {"", "index.html"},
      {"/", "index.html"},
      {"//", ""},
      {"/index.html", "index.html"},
      {"/a/", "a"},
      {"/a//", "a/"},
      {"/a%2F", "a/"},
      {"/%2F", "/"},
      {"/a%20b", "a b"},
      {"/%zz%", "%zz%"},
      {"/%FF", "\xEF\xBF\xBD"},
      {"%C3%A9x", "x"},  // the first character, not the first byte
      {"%FFx", "x"},
      {"x", ""},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(normalise_request_path(c.url), c.path) << c.url;
  }
}

// A path and the type expected from its extension alone.
struct TypeCase {
  std::string_view path;
  std::string_view type;
};

TEST(ContentTypeFor, UsesTheExtensionTableWhenNothingIsSniffed) {
  // The extension is what follows the last dot, or the whole path when there is none: "css" is a
  // stylesheet, while "a.b/js" has the extension "b/js" and matches nothing. Case counts, so
  // "a.JS" is not a script. Whatever the table lacks, such as "a.woff2", is text/html.
  const TypeCase cases[] = {
      {"a.js", "text/javascript"},
      {"a.mjs", "text/javascript"},
      {"a.css", "text/css"},
      {"a.less", "text/css"},
      {"a.sass", "text/css"},
      {"a.styl", "text/css"},
      {"a.html", "text/html"},
      {"a.csv", "text/csv"},
      {"a.ico", "image/vnd.microsoft.icon"},
      {"a.json", "application/json"},
      {"a.jsonld", "application/ld+json"},
      {"a.mp4", "video/mp4"},
      {"a.bin", "application/octet-stream"},
      {"a.rtf", "application/rtf"},
      {"a.svg", "image/svg+xml"},
      {"a.txt", "text/plain"},
      {"a.woff2", "text/html"},
      {"a.JS", "text/html"},
      {"css", "text/css"},
      {"js", "text/javascript"},
      {"index", "text/html"},
      {"", "text/html"},
      {"a.", "text/html"},
      {"a.b/js", "text/html"},
      {"dir.d/a.min.js", "text/javascript"},
  };
  for (const TypeCase& c : cases) {
    // This body has no signature or markup to recognise, which leaves the choice to the path.
    EXPECT_EQ(content_type_for("let x = 1;\n", c.path), c.type) << c.path;
  }
}

TEST(ContentTypeFor, SniffedTypeWinsOverTheExtension) {
  // The length is given because the data contains NULs: built from the literal alone, the string
  // would end after the eight-byte signature.
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
  EXPECT_EQ(content_type_for(png, "logo.js"), "image/png");
  EXPECT_EQ(content_type_for("<!doctype html><p>", "missing.js"), "text/html");
  // An XML declaration is enough for text/xml, even under a ".json" name.
  EXPECT_EQ(content_type_for("<?xml version=\"1.0\"?><a/>", "feed.json"), "text/xml");
}

TEST(ContentTypeFor, SkipsSniffingForSvgPaths) {
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
  EXPECT_EQ(content_type_for(png, "logo.svg"), "image/svg+xml");
  // This is the case of a missing image answered with the start page: the body is HTML, but the
  // type stays that of the path.
  EXPECT_EQ(content_type_for("<!doctype html>", "missing.svg"), "image/svg+xml");
  // Sniffing would call this text/xml, as it does for feed.json above, and the picture would not
  // be labelled as an image.
  EXPECT_EQ(content_type_for("<?xml version=\"1.0\"?><svg/>", "icons/a.svg"), "image/svg+xml");
}

}  // namespace
}  // namespace velmora

// The invoke key: Z85 by the ZeroMQ reference, 20 characters from the secure source, compared whole.
#include "bridge/key/invoke_key.hpp"
#include "bridge/key/z85.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace velmora {
namespace {

// Checks the invoke key from its byte encoding up to its search in a message. Bytes go through
// z85_encode and z85_decode first, because the key test then decodes what make_invoke_key returns
// to count the bytes behind it. A failing random source is passed in as an argument. The last two
// tests hold one fixed key against near misses, first alone and then at the start of UTF-16 text.
std::vector<std::byte> bytes(std::initializer_list<unsigned> values) {
  std::vector<std::byte> out;
  for (unsigned v : values) out.push_back(static_cast<std::byte>(v));
  return out;
}

TEST(Z85, EncodesTheReferenceVectorAndRoundTrips) {
  const auto hello = bytes({0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B});
  EXPECT_EQ(z85_encode(hello), "HelloWorld");
  EXPECT_EQ(z85_decode("HelloWorld"), hello);
  // The two ends of a four-byte group. Zero keeps its leading "0" digits; 0xFFFFFFFF starts with
  // "%", digit 82, since 82 * 85^4 = 4280451250 still fits below it.
  const auto extremes = bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(z85_encode(extremes), "00000%nSc0");
  EXPECT_EQ(z85_decode("00000%nSc0"), extremes);
}

// Input must come in whole groups: four bytes to encode, five characters to decode. Five digits
// can also exceed 32 bits: "%%%%%" is 4331409002, which would wrap if it were not refused.
TEST(Z85, RefusesWhatItCannotRepresent) {
  EXPECT_EQ(z85_encode(bytes({1, 2, 3})), std::nullopt);
  EXPECT_TRUE(z85_decode("Hello").has_value());  // five characters are one group
  EXPECT_EQ(z85_decode("Hell"), std::nullopt);
  EXPECT_EQ(z85_decode("Hell\""), std::nullopt);  // '"' is outside the alphabet
  EXPECT_EQ(z85_decode("%%%%%"), std::nullopt);   // above 2^32 - 1
}

TEST(InvokeKey, IsTwentyZ85CharactersOfFreshRandomBytes) {
  std::set<std::string> keys;
  for (int i = 0; i < 8; ++i) {
    const std::string key = make_invoke_key();
    ASSERT_EQ(key.size(), 20u);
    const auto decoded = z85_decode(key);
    ASSERT_TRUE(decoded.has_value());
    // 16 bytes make four groups of five characters, hence the 20 above.
    EXPECT_EQ(decoded->size(), 16u);
    keys.insert(key);
  }
  // The set drops duplicates, so a repeated key would leave fewer than eight.
  EXPECT_EQ(keys.size(), 8u);
}

TEST(InvokeKey, StartUpCannotGoOnWithoutRandomBytes) {
  const RandomSource broken = [](std::span<std::byte>, std::string& error) {
    error = "getrandom: Function not implemented";
    return false;
  };
  try {
    (void)make_invoke_key(broken);
    FAIL() << "a key was made without random bytes";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no secure random bytes for the invoke key: getrandom: Function not implemented");
  }
}

TEST(InvokeKey, ComparesExactly) {
  const std::string key = "Kq4#x!2vR^p9[Lm@0z.w";
  EXPECT_TRUE(invoke_keys_equal(key, key));
  EXPECT_FALSE(invoke_keys_equal(key, "Kq4#x!2vR^p9[Lm@0z.W"));
  EXPECT_FALSE(invoke_keys_equal(key, "kq4#x!2vR^p9[Lm@0z.w"));
  EXPECT_FALSE(invoke_keys_equal(key, key.substr(0, 19)));
  EXPECT_FALSE(invoke_keys_equal(key, key + " "));
  EXPECT_FALSE(invoke_keys_equal(key, ""));
}

// A keyed message as an engine hands it over, in UTF-16, judged from its opening alone.
TEST(InvokeKey, FindsTheKeyAtTheOpeningOfAWideMessage) {
  const std::string key = "Kq4#x!2vR^p9[Lm@0z.w";
  constexpr std::string_view opening = R"({"invokeKey":")";
  const std::u16string huge(90'000'000 / 64, u'x');
  const struct {
    std::u16string text;
    bool keyed;
  } cases[] = {
      {u"{\"invokeKey\":\"Kq4#x!2vR^p9[Lm@0z.w\",\"cmd\":\"greet\"}", true},
      {u"{\"invokeKey\":\"Kq4#x!2vR^p9[Lm@0z.w\"" + huge, true},
      {u"{\"invokeKey\":\"Kq4#x!2vR^p9[Lm@0z.W\",\"cmd\":\"greet\"}", false},
      {u"{\"invokeKey\":\"Kq4#x!2vR^p9[Lm@0z.w", false},                 // no closing quote
      {u"{\"invokeKey\":\"Kq4#x!2vR^p9[Lm@0z.wx\"}", false},            // a longer key
      {u"{\"invokeKey\":\"Kq4#x!2vR^p9[Lm@0z.\u0177\"}", false},        // wide, folding to 'w'
      {u" {\"invokeKey\":\"Kq4#x!2vR^p9[Lm@0z.w\"}", false},
      {huge, false},
      {u"", false},
  };
  // On failure the length alone is printed, as two of the texts run past 1.4 million characters.
  for (const auto& c : cases) EXPECT_EQ(opens_with_key(c.text, opening, key), c.keyed) << c.text.size();
}

}  // namespace
}  // namespace velmora

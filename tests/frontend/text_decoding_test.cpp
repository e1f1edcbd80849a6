// Percent-decoding and lossy UTF-8 decoding.
#include "frontend/text_decoding.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using namespace std::string_literals;

// Checks the text decoders against tables of input and expected output. Both tables share
// TextCase, whose std::string members let a case carry NUL bytes. The UTF-8 table serves two
// checks at once: what the lossy decoder writes, and whether the validator agrees that the input
// needed no change. The last test looks at the single-sequence step by itself.
struct TextCase {
  std::string input;
  std::string output;
};

TEST(PercentDecode, DecodesWellFormedEscapesAndKeepsTheRest) {
  // In "%%41" the first percent sign has no two hex digits after it and stays, then %41 becomes A.
  const TextCase cases[] = {
      {"", ""},          {"abc", "abc"},   {"%41%42", "AB"}, {"%2d%2D", "--"},
      {"%2F%5C", "/\\"}, {"%00", "\0"s},   {"%FF", "\xFF"},  {"%", "%"},
      {"%4", "%4"},      {"a%", "a%"},     {"%zz", "%zz"},   {"%G0", "%G0"},
      {"%%41", "%A"},    {"%2%41", "%2A"}, {"%252F", "%2F"},  // decoded once only
      {"+", "+"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(percent_decode(c.input), c.output) << c.input;
  }
}

TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSubpartOnce) {
  const std::string r = "\xEF\xBF\xBD";
  // A run that could still have begun a character costs one replacement, so F0 9F 8E gives one; ED
  // A0 80 gives three, since A0 can't follow ED.
  const TextCase cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
      {"\0"s, "\0"s},
      {"\x80", r},
      {"\xBF\x80", r + r},
      {"\xC0\xAF", r + r},  // overlong "/"
      {"\xC1\xBF", r + r},
      {"\xE0\x80\xAF", r + r + r},          // overlong, three bytes
      {"\xED\xA0\x80", r + r + r},          // surrogate U+D800
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xF5\x80", r + r},
      {"\xFF", r},
      {"\xC3", r},  // truncated at the end
      {"\xE2\x82", r},
      {"\xF0\x9F\x8E", r},
      {"\xE2\x82x", r + "x"},
      {"\xF0\x9F\x8Ex", r + "x"},
      {"a\xC3(b", "a" + r + "(b"},
      {"\xE2\x28\xA1", r + "(" + r},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(utf8_lossy(c.input), c.output) << testing::PrintToString(c.input);
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.output) << testing::PrintToString(c.input);
  }
}

TEST(Utf8Step, MeasuresTheFirstSequence) {
  EXPECT_EQ(utf8_step("a").length, 1U);
  EXPECT_EQ(utf8_step("\xC3\xA9x").length, 2U);
  EXPECT_EQ(utf8_step("\xE2\x82\xACx").length, 3U);
  EXPECT_EQ(utf8_step("\xF0\x9F\x8E\xB5x").length, 4U);
  // A cut-off sequence is invalid yet has a length, here the three bytes that one replacement
  // stands for.
  EXPECT_FALSE(utf8_step("\xF0\x9F\x8E").valid);
  EXPECT_EQ(utf8_step("\xF0\x9F\x8E").length, 3U);
}

}  // namespace
}  // namespace velmora

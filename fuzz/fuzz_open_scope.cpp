// Fuzzes the open scope against its rule in words, decided independently from ICU's character data.
#include "bridge/opener/open_scope.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <cstdint>
#include <cstdlib>

using namespace velmora;

namespace {

// A word character of Unicode TS #18: alphabetic, a mark, a decimal digit, connector
// punctuation, or a join control.
bool is_word_character(UChar32 c) {
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0 ||
         u_charType(c) == U_DECIMAL_DIGIT_NUMBER || u_charType(c) == U_CONNECTOR_PUNCTUATION ||
         u_hasBinaryProperty(c, UCHAR_JOIN_CONTROL);
}

// Lower-case prefix, then a word character, then at least one more character that is not "\n".
bool rule_in_words(const icu::UnicodeString& text) {
  static const std::array<icu::UnicodeString, 4> prefixes{
      icu::UnicodeString(u"mailto:"), icu::UnicodeString(u"tel:"), icu::UnicodeString(u"http://"),
      icu::UnicodeString(u"https://")};
  for (const auto& prefix : prefixes) {
    if (!text.startsWith(prefix)) continue;
    const int32_t first = prefix.length();
    if (first >= text.length() || !is_word_character(text.char32At(first))) continue;
    const int32_t next = text.moveIndex32(first, 1);
    if (next < text.length() && text.char32At(next) != u'\n') return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const OpenScope scope;
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(input.data(), static_cast<int32_t>(input.size())));
  if (scope.allows(input) != rule_in_words(text)) std::abort();
  return 0;
}

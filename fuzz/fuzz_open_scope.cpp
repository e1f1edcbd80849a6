// Fuzzes the open scope and the address screen behind it against their rules in words, decided
// independently: ICU's character data for the scope, a regular expression over decoded text for
// the screen.
#include "bridge/opener/address_screen.hpp"
#include "bridge/opener/open_scope.hpp"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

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

// One pass of percent-decoding: each "%" and two hex digits become the byte they name.
std::string decoded_once(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// No C0 or C1 control, DEL, line or paragraph separator, or bidirectional control.
bool has_no_refused_character(const icu::UnicodeString& text) {
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const UChar32 c = text.char32At(i);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL)) {
      return false;
    }
  }
  return true;
}

// No code point up to U+0020 and no DEL; for mail, no parameter named attach or attachment (any
// case, blanks around the name) in the query as written or after any number of decodings.
bool screen_in_words(const icu::UnicodeString& text, std::string_view bytes) {
  for (int32_t i = 0; i < text.length(); ++i) {
    if (text.charAt(i) <= 0x20 || text.charAt(i) == 0x7F) return false;
  }
  // The scheme in any letter case, as URL schemes are read.
  std::string scheme(bytes.substr(0, 7));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "mailto:") return true;
  const auto question = bytes.find('?');
  if (question == std::string_view::npos) return true;
  static const std::unique_ptr<icu::RegexPattern> attachment = [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    // \z, not $: "$" also matches before a final line terminator such as U+0085.
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString(u"(^|[&;?])[\\x00-\\x20\\x7f]*attach(ment)?[\\x00-\\x20\\x7f]*(=|[&;?]|\\z)"),
        UREGEX_CASE_INSENSITIVE, where, status));
    if (U_FAILURE(status)) std::abort();
    return compiled;
  }();
  std::string query(bytes.substr(question + 1));
  for (;;) {
    const auto text_of_query = icu::UnicodeString::fromUTF8(query);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(attachment->matcher(text_of_query, status));
    if (matcher->find(status)) return false;
    std::string once = decoded_once(query);
    if (once == query) return true;
    query = std::move(once);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const OpenScope scope;
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(input.data(), static_cast<int32_t>(input.size())));
  if (scope.allows(input) != rule_in_words(text)) std::abort();
  // What the screen hands over is printable ASCII with no space, asks for no attachment, and is
  // its own screened form; an address with a refused character never passes.
  if (const auto screened = screened_address(input)) {
    for (const char c : *screened) {
      if (c <= 0x20 || c >= 0x7F) std::abort();
    }
    if (!screen_in_words(icu::UnicodeString::fromUTF8(*screened), *screened)) std::abort();
    if (screened_address(*screened) != screened) std::abort();
    if (!has_no_refused_character(text)) std::abort();
  }
  return 0;
}

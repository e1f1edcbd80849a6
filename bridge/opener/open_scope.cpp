// The open scope, compiled with ICU's regular expressions, whose \w follows Unicode TS #18.
#include "bridge/opener/open_scope.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <stdexcept>

namespace velmora {

struct OpenScope::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
};

OpenScope::OpenScope(std::string_view pattern) : source_(pattern) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError where{};
  // UNIX_LINES: "." stops only at a line feed, not at the other Unicode line terminators.
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
      icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
      UREGEX_UNIX_LINES, where, status));
  if (U_FAILURE(status)) {
    throw std::invalid_argument("open scope pattern does not compile: " + std::string(u_errorName(status)));
  }
  compiled_ = std::make_shared<const Compiled>(Compiled{std::move(compiled)});
}

bool OpenScope::allows(std::string_view address) const {
  if (address.size() > static_cast<std::size_t>(INT32_MAX)) return false;  // beyond what ICU strings hold
  const icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(address.data(), static_cast<int32_t>(address.size())));
  UErrorCode status = U_ZERO_ERROR;
  // A compiled pattern is immutable and thread-safe; each check gets a matcher of its own.
  const std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(text, status));
  if (U_FAILURE(status)) return false;
  const bool found = matcher->lookingAt(status);
  return U_SUCCESS(status) && found;
}

}  // namespace velmora

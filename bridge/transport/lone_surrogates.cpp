// Lone surrogates in a page's JSON text read as U+FFFD.
#include "bridge/transport/lone_surrogates.hpp"

#include <cstddef>

namespace velmora {
namespace {

constexpr std::size_t kEscapeLength = 6;  // \uXXXX

// The code unit of a \uXXXX escape at `at`, or -1 when there is none there.
long escaped_unit(std::string_view text, std::size_t at) {
  if (at + kEscapeLength > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t i = at + 2; i < at + kEscapeLength; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::optional<std::string> lone_surrogates_replaced(std::string_view json) {
  std::optional<std::string> mended;
  std::size_t at = json.find('\\');
  while (at != std::string_view::npos && at + 1 < json.size()) {
    const long unit = escaped_unit(json, at);
    std::size_t next = at + 2;  // any other escape: its backslash and the character it escapes
    if (unit >= 0) {
      next = at + kEscapeLength;
      if (is_high(unit) && is_low(escaped_unit(json, next))) {
        next += kEscapeLength;  // a pair
      } else if (is_high(unit) || is_low(unit)) {
        if (!mended) mended.emplace(json);
        mended->replace(at, kEscapeLength, "\\uFFFD");
      }
    }
    at = json.find('\\', next);
  }
  return mended;
}

}  // namespace velmora

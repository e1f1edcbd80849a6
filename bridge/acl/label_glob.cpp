// Compiles and matches label globs, character by character (Unicode code points, not bytes).
#include "bridge/acl/label_glob.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace velmora {
namespace {

// Matches labels against shell-style patterns by translating a pattern into tokens once, in the
// constructor, and walking them against each label. Both sides are decoded by decode_utf8 first,
// so "?" stands for one code point whatever its byte length. Bad UTF-8 in a pattern throws, while
// in a label it makes matches return false, even for "*".
std::optional<std::u32string> decode_utf8(std::string_view text) {
  std::u32string decoded;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return std::nullopt;
    decoded.push_back(static_cast<char32_t>(c));
  }
  return decoded;
}

}  // namespace

LabelGlob::LabelGlob(std::string_view pattern) : source_(pattern) {
  const auto decoded = decode_utf8(pattern);
  if (!decoded) throw std::invalid_argument("label pattern is not valid UTF-8");
  const std::u32string& p = *decoded;
  for (std::size_t i = 0; i < p.size(); ++i) {
    Token token{};
    if (p[i] == U'*') {
      token.kind = Token::Kind::any_run;
    } else if (p[i] == U'?') {
      token.kind = Token::Kind::any_one;
    } else if (p[i] == U'[') {
      // "[!...]" and "[^...]" negate; a "]" first in the set is a member, not the end.
      token.kind = Token::Kind::set;
      std::size_t j = i + 1;
      if (j < p.size() && (p[j] == U'!' || p[j] == U'^')) {
        token.negated = true;
        ++j;
      }
      const std::size_t first = j;
      for (; j < p.size() && (p[j] != U']' || j == first); ++j) {
        // A "-" makes a range only between two members: "[a-c]" covers a to c, but in "[a-]" it is
        // a member itself. A reversed range such as "[c-a]" contains nothing.
        if (j + 2 < p.size() && p[j + 1] == U'-' && p[j + 2] != U']') {
          token.ranges.push_back({p[j], p[j + 2]});
          j += 2;
        } else {
          token.ranges.push_back({p[j], p[j]});
        }
      }
      if (j >= p.size()) throw std::invalid_argument("label pattern \"" + source_ + "\" has an unclosed \"[\"");
      i = j;
    } else {
      token.kind = Token::Kind::literal;
      token.literal = p[i];
    }
    tokens_.push_back(std::move(token));
  }
}

bool LabelGlob::matches(std::string_view label) const {
  const auto decoded = decode_utf8(label);
  return decoded && matches_all(*decoded);
}

bool LabelGlob::matches_one(const Token& token, char32_t c) {
  switch (token.kind) {
    case Token::Kind::literal: return c == token.literal;
    case Token::Kind::set: {
      const bool in = std::any_of(token.ranges.begin(), token.ranges.end(),
                                  [c](const Range& r) { return r.first <= c && c <= r.last; });
      return in != token.negated;
    }
    case Token::Kind::any_one:
    case Token::Kind::any_run: break;
  }
  return true;
}

bool LabelGlob::matches_all(const std::u32string& label) const {
  // Greedy, going back only to the latest star: linear in practice, never exponential.
  std::size_t token = 0, position = 0;
  std::optional<std::size_t> star_token;
  std::size_t star_position = 0;
  while (position < label.size()) {
    if (token < tokens_.size() && tokens_[token].kind == Token::Kind::any_run) {
      // The star first takes nothing; its place and the current position are kept so the match can
      // return here.
      star_token = token++;
      star_position = position;
    } else if (token < tokens_.size() && matches_one(tokens_[token], label[position])) {
      ++token;
      ++position;
    } else if (star_token) {
      // Let the latest star take one more character and retry. With "a*c" and "abcc", the c first
      // matches at index 2 and leaves text over; the retry matches it at index 3.
      token = *star_token + 1;
      position = ++star_position;
    } else {
      return false;
    }
  }
  while (token < tokens_.size() && tokens_[token].kind == Token::Kind::any_run) ++token;
  // Leftover tokens mean the label ended too early, so an empty label matches only an empty
  // pattern or one made of stars.
  return token == tokens_.size();
}

}  // namespace velmora

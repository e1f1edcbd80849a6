// Shell-style glob patterns ("*", "?", "[...]") matched against whole window and web-view labels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class LabelGlob {
 public:
  // Throws std::invalid_argument for an unclosed "[" or invalid UTF-8.
  explicit LabelGlob(std::string_view pattern);

  [[nodiscard]] bool matches(std::string_view label) const;
  [[nodiscard]] const std::string& source() const { return source_; }

 private:
  struct Range {
    char32_t first;
    char32_t last;
  };
  struct Token {
    enum class Kind { literal, any_one, any_run, set } kind;
    char32_t literal = 0;
    bool negated = false;
    std::vector<Range> ranges;
  };

  static bool matches_one(const Token& token, char32_t c);
  bool matches_all(const std::u32string& label) const;

  std::string source_;
  std::vector<Token> tokens_;
};

}  // namespace velmora

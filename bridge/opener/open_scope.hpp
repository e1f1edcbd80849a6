// The opener's open scope: which addresses may be handed to the operating system.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace velmora {

// The built-in pattern: mail, telephone and web addresses whose first character after the prefix
// is a word character (Unicode TS #18: letters of any script, marks, digits, connectors, joiners).
inline constexpr std::string_view kBuiltInOpenPattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

class OpenScope {
 public:
  // Compiles once; throws std::invalid_argument when the pattern does not compile.
  explicit OpenScope(std::string_view pattern = kBuiltInOpenPattern);

  // Whether the pattern matches, anchored at the start of the address (not necessarily to its end).
  [[nodiscard]] bool allows(std::string_view address) const;

  [[nodiscard]] const std::string& source() const { return source_; }

 private:
  struct Compiled;
  std::string source_;
  std::shared_ptr<const Compiled> compiled_;  // immutable; shared by copies
};

}  // namespace velmora

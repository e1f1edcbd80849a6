// A small URL Pattern matcher: components that are either "*" or one fixed value.
#pragma once

#include "bridge/acl/url.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Compiled from a constructor string such as "https://velmora.radio". An absent or empty search
// or hash, and an absent, empty or "/" pathname, become "*"; so do absent user name, password and
// port. Fixed values are canonicalized the way the URL
// parser writes them (scheme and host in lower case, IDNA, IP literals, default port dropped).
// Pattern syntax beyond "*" (named groups, regular expressions) is not needed here and refused.
class UrlPattern {
 public:
  // Throws std::invalid_argument for a constructor string it cannot compile.
  explicit UrlPattern(std::string_view constructor);

  [[nodiscard]] bool matches(std::string_view address) const;
  [[nodiscard]] bool matches(const Url& url) const;

  [[nodiscard]] const std::string& source() const { return source_; }

 private:
  std::string source_;
  std::optional<std::string> protocol_;  // nothing means "*"
  std::optional<std::string> hostname_;
  std::optional<std::string> port_;
};

}  // namespace velmora

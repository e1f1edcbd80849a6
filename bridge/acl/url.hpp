// A parsed page address: the parts that decide where a call comes from (scheme, host, port).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct Url {
  std::string scheme;                 // lower case, without the ":"
  std::optional<std::string> host;    // serialized as the URL standard does; nothing without an authority
  std::optional<std::uint16_t> port;  // nothing when absent or the scheme's default
  bool has_credentials = false;       // a non-empty user name or password came before the host

  // The port as the URL standard serializes it: empty when there is none.
  [[nodiscard]] std::string port_text() const;
};

[[nodiscard]] bool is_special_scheme(std::string_view scheme);

// A scheme name (a letter, then letters, digits, "+", "-", "."), lower-cased; nothing if invalid.
[[nodiscard]] std::optional<std::string> canonical_scheme(std::string_view name);

// Parses an absolute address by the WHATWG URL standard, as far as scheme, host and port go.
// Refuses (returns nothing) what the standard refuses, and also "file:" addresses, which no page
// of this program has. Paths, queries and fragments are skipped unread: nothing here decides on them.
[[nodiscard]] std::optional<Url> parse_url(std::string_view input);

}  // namespace velmora

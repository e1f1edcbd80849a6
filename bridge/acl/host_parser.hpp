// The URL standard's host parser: domains (through IDNA), IPv4 and IPv6 literals, opaque hosts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The serialized host, or nothing where the standard's host parser fails. `special` selects the
// rules of http(s) and the other special schemes; other schemes get an opaque host.
[[nodiscard]] std::optional<std::string> parse_host(std::string_view input, bool special);

}  // namespace velmora

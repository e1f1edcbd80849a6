// IPv4 and IPv6 host literals as the URL standard parses and serializes them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

using Ipv6Address = std::array<std::uint16_t, 8>;

// Whether a domain's last label is a number, which makes the whole host an IPv4 address.
[[nodiscard]] bool ends_in_a_number(std::string_view domain);

// Accepts the forms the standard accepts ("127.1", "0x7f.0.0.1", "2130706433").
[[nodiscard]] std::optional<std::uint32_t> parse_ipv4(std::string_view text);
[[nodiscard]] std::optional<Ipv6Address> parse_ipv6(std::string_view text);

[[nodiscard]] std::string serialize_ipv4(std::uint32_t address);
[[nodiscard]] std::string serialize_ipv6(const Ipv6Address& address);  // without the brackets

}  // namespace velmora

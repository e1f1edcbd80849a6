// Parses the scheme, authority and port of an absolute address, following the WHATWG URL parser.
#include "bridge/acl/url.hpp"

#include "bridge/acl/host_parser.hpp"

#include <algorithm>
#include <array>

namespace velmora {
namespace {

// Reduces an address to scheme, host and port from left to right. parse_url cleans the text, takes
// the scheme, skips the slashes and hands what precedes the path to parse_authority, which splits
// off user information and port and leaves the host to parse_host. The first part that fails makes
// the whole parse return nothing. The table of special schemes decides both how slashes and empty
// hosts are treated and which port counts as the default.
struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> default_port;
};

constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}}};

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Leading and trailing C0 controls and spaces go; tabs and newlines go wherever they are.
std::string clean_input(std::string_view input) {
  // Without the cast, bytes from 0x80 up, as in UTF-8 text, would be negative where char is signed
  // and would be stripped as controls.
  const auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  std::string cleaned;
  cleaned.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
  }
  return cleaned;
}

std::optional<std::string> parse_scheme(std::string_view text, std::size_t& after_colon) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  after_colon = colon + 1;
  return canonical_scheme(text.substr(0, colon));
}

// Digits only, at most 65535; the scheme's default port counts as none.
bool parse_port(std::string_view text, std::string_view scheme, std::optional<std::uint16_t>& port) {
  if (text.empty()) return true;
  std::uint32_t value = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after each digit, so the value never exceeds 655359 before the refusal and a long
    // run of digits cannot overflow.
    if (value > 65535) return false;
  }
  const auto special = std::find_if(kSpecialSchemes.begin(), kSpecialSchemes.end(),
                                    [&](const SpecialScheme& s) { return s.name == scheme; });
  // For "https" and 443 this succeeds with `port` still unset, which lets callers compare ports
  // directly.
  if (special != kSpecialSchemes.end() && special->default_port == value) return true;
  port = static_cast<std::uint16_t>(value);
  return true;
}

bool parse_authority(std::string_view authority, bool special, Url& url) {
  // The host begins after the last "@"; everything before it is user information.
  const auto at = authority.rfind('@');
  std::string_view host_and_port = at == std::string_view::npos ? authority : authority.substr(at + 1);
  if (at != std::string_view::npos && host_and_port.empty()) return false;
  if (at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    url.has_credentials = !userinfo.empty() && userinfo != ":";
  }

  // Colons inside brackets belong to an IPv6 literal: "[::1]:8080" splits at the colon after "]",
  // giving host "[::1]" and port 8080.
  bool inside_brackets = false;
  std::size_t colon = std::string_view::npos;
  for (std::size_t i = 0; i < host_and_port.size(); ++i) {
    const char c = host_and_port[i];
    if (c == '[') inside_brackets = true;
    if (c == ']') inside_brackets = false;
    if (c == ':' && !inside_brackets) {
      colon = i;
      break;
    }
  }
  const std::string_view host_text = host_and_port.substr(0, colon);
  if (colon != std::string_view::npos && host_text.empty()) return false;
  if (special && host_text.empty()) return false;

  auto host = parse_host(host_text, special);
  if (!host) return false;
  url.host = std::move(*host);
  return colon == std::string_view::npos || parse_port(host_and_port.substr(colon + 1), url.scheme, url.port);
}

}  // namespace

std::string Url::port_text() const { return port ? std::to_string(*port) : std::string(); }

std::optional<std::string> canonical_scheme(std::string_view name) {
  if (name.empty() || !is_ascii_alpha(name[0])) return std::nullopt;
  std::string scheme;
  for (const char c : name) {
    if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    scheme.push_back(to_lower(c));
  }
  return scheme;
}

bool is_special_scheme(std::string_view scheme) {
  return std::any_of(kSpecialSchemes.begin(), kSpecialSchemes.end(),
                     [&](const SpecialScheme& s) { return s.name == scheme; });
}

std::optional<Url> parse_url(std::string_view input) {
  const std::string text = clean_input(input);
  std::size_t position = 0;
  auto scheme = parse_scheme(text, position);
  if (!scheme || *scheme == "file") return std::nullopt;

  Url url;
  url.scheme = std::move(*scheme);
  const bool special = is_special_scheme(url.scheme);
  // `rest` is a view into `text`, which must outlive it; the returned Url owns its strings.
  std::string_view rest = std::string_view(text).substr(position);

  if (special) {
    // Any run of "/" and "\" (even none) leads to the authority of a special address.
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  } else if (rest.starts_with("//")) {
    rest.remove_prefix(2);
  } else {
    return url;  // an opaque or host-less path, as in "mailto:" or "about:blank"
  }
  const auto end = rest.find_first_of(special ? "/?#\\" : "/?#");
  if (!parse_authority(rest.substr(0, end), special, url)) return std::nullopt;
  return url;
}

}  // namespace velmora

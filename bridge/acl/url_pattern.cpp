// Compiles and matches the URL patterns of the permission table.
#include "bridge/acl/url_pattern.hpp"

#include "bridge/acl/host_parser.hpp"

#include <stdexcept>

namespace velmora {
namespace {

// Turns a constructor string into up to three fixed values, for scheme, host and port, and later
// compares parsed addresses with them. Fixed values pass through the same functions that parse
// addresses, so matching is plain equality. A part left unset matches everything, and a
// constructor string that cannot be reduced this way ends in refuse, which throws before a pattern
// object exists.
[[noreturn]] void refuse(std::string_view constructor, std::string_view why) {
  throw std::invalid_argument("URL pattern \"" + std::string(constructor) + "\": " + std::string(why));
}

bool is_wildcard(std::string_view component) { return component == "*"; }

// Characters that the URL Pattern syntax gives a meaning; a fixed value here holds none of them.
bool has_pattern_syntax(std::string_view text) { return text.find_first_of("*:(){}+?\\") != std::string_view::npos; }

// Splits "<text><delimiter><rest>" at the first delimiter; `text` becomes what precedes it.
std::optional<std::string_view> cut(std::string_view& text, char delimiter) {
  const auto at = text.find(delimiter);
  if (at == std::string_view::npos) return std::nullopt;
  const auto rest = text.substr(at + 1);
  text = text.substr(0, at);
  return rest;
}

}  // namespace

UrlPattern::UrlPattern(std::string_view constructor) : source_(constructor) {
  const auto separator = constructor.find("://");
  if (separator == std::string_view::npos) refuse(constructor, "needs a scheme and \"://\"");
  const std::string_view protocol = constructor.substr(0, separator);
  std::string_view authority = constructor.substr(separator + 3);

  // The hash is cut before the search because a "?" after "#" belongs to the hash; the slash comes
  // last, so that one inside either is not taken for the pathname.
  const auto hash = cut(authority, '#');
  const auto search = cut(authority, '?');
  std::string_view pathname;
  if (const auto slash = authority.find('/'); slash != std::string_view::npos) {
    pathname = authority.substr(slash);
    authority = authority.substr(0, slash);
  }
  // Absent or empty search and hash, and an absent, empty or "/" pathname, mean "*". Fixed
  // values for them are never needed by this program and are refused rather than half-supported.
  const bool any_search = !search || search->empty() || is_wildcard(*search);
  const bool any_hash = !hash || hash->empty() || is_wildcard(*hash);
  const bool any_pathname = pathname.empty() || pathname == "/" || pathname == "/*";
  if (!any_search || !any_hash || !any_pathname) {
    refuse(constructor, "only \"*\" is supported for the pathname, search and hash");
  }
  if (authority.find('@') != std::string_view::npos) refuse(constructor, "user names are not supported");

  if (!is_wildcard(protocol)) {
    protocol_ = canonical_scheme(protocol);
    if (!protocol_) refuse(constructor, "the scheme is not valid");
  }

  std::string_view host = authority;
  std::string_view port;
  const auto closing = authority.rfind(']');
  const auto colon = authority.rfind(':');
  // A colon separates a port only when it follows the last "]": "[::1]" stays whole as the host,
  // while "[::1]:8080" gives port 8080.
  if (colon != std::string_view::npos && (closing == std::string_view::npos || colon > closing)) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) refuse(constructor, "needs a host");
  if (!is_wildcard(host)) {
    const bool ip_literal = host.starts_with('[');
    const bool special = !protocol_ || is_special_scheme(*protocol_);
    // An IP literal skips the syntax test, since its colons would count as pattern syntax.
    auto canonical = !ip_literal && has_pattern_syntax(host) ? std::nullopt : parse_host(host, special);
    if (!canonical) refuse(constructor, "the host is not valid");
    hostname_ = std::move(*canonical);
  }
  if (!port.empty() && !is_wildcard(port)) {
    // Parsing a throwaway address drops the default port: "https" with 443 stores an empty text,
    // while 70000 is refused. The digits test comes first because the address parser would
    // silently remove a tab.
    const auto url = port.find_first_not_of("0123456789") == std::string_view::npos
                         ? parse_url(protocol_.value_or("https") + "://h:" + std::string(port) + "/")
                         : std::nullopt;
    if (!url) refuse(constructor, "the port is not valid");
    port_ = url->port_text();
  }
}

bool UrlPattern::matches(std::string_view address) const {
  // An address that does not parse matches no pattern, not even one made only of "*".
  const auto url = parse_url(address);
  return url && matches(*url);
}

bool UrlPattern::matches(const Url& url) const {
  if (protocol_ && url.scheme != *protocol_) return false;
  // An address without a host differs from every fixed host, so only a "*" host lets it through.
  if (hostname_ && url.host != *hostname_) return false;
  // A stored empty text demands an address without an explicit port; only an unset `port_` accepts
  // any.
  if (port_ && url.port_text() != *port_) return false;
  return true;
}

}  // namespace velmora

// Parses and serializes hosts the way the WHATWG URL standard does.
#include "bridge/acl/host_parser.hpp"

#include "bridge/acl/ip_address.hpp"
#include "frontend/text_decoding.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <memory>

namespace velmora {
namespace {

// Turns the host part of an address into one canonical spelling, or nothing when it is invalid, so
// that hosts can be compared as plain strings. parse_host picks one of three paths: bracketed text
// goes to the IPv6 parser, hosts of schemes without special rules are only escaped, and the rest
// are percent-decoded, converted to an ASCII domain, checked for forbidden characters and, if they
// end in a number, rewritten as IPv4. Each step works on the output of the one before.
bool is_forbidden_host_code_point(char c) {
  switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return is_forbidden_host_code_point(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool has_punycode_label(std::string_view domain) {
  std::size_t start = 0;
  // The bound is inclusive so that the last label, which has no dot after it, is looked at too;
  // start then moves past the end and the loop stops.
  while (start <= domain.size()) {
    const auto dot = std::min(domain.find('.', start), domain.size());
    const auto label = domain.substr(start, dot - start);
    if (label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' && label[2] == '-' && label[3] == '-') {
      return true;
    }
    start = dot + 1;
  }
  return false;
}

struct IdnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// UTS #46 processing as the URL standard asks: non-transitional, with the bidi and joiner checks.
const UIDNA* uts46() {
  static const std::unique_ptr<UIDNA, IdnaCloser> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UIDNA, IdnaCloser> opened(
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status));
    return U_SUCCESS(status) ? std::move(opened) : nullptr;
  }();
  return idna.get();
}

// The standard runs ToASCII without hyphen checks and without DNS length limits.
constexpr std::uint32_t kIgnoredIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                             UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                             UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

std::optional<std::string> domain_to_ascii(const std::string& domain) {
  // Plain ASCII needs only lower-casing, but an "xn--" label must still go through ICU, which
  // checks the encoded text inside it.
  if (is_ascii(domain) && !has_punycode_label(domain)) {
    std::string lower = domain;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; });
    return lower;
  }
  const UIDNA* idna = uts46();
  if (idna == nullptr) return std::nullopt;
  std::string ascii(std::max<std::size_t>(domain.size() * 4, 64), '\0');
  // On overflow ICU reports the length it needs, so the second try has a large enough buffer.
  // status starts afresh each time, since ICU calls do nothing when handed a failure code.
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                                  ascii.data(), static_cast<int32_t>(ascii.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      ascii.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0 || length == 0) return std::nullopt;
    ascii.resize(static_cast<std::size_t>(length));
    return ascii;
  }
  return std::nullopt;
}

// Hosts of schemes without special rules: kept as written, with controls and non-ASCII escaped.
std::optional<std::string> parse_opaque_host(std::string_view input) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string host;
  for (char c : input) {
    // Tab, line breaks, space and NUL are refused here, before the escaping; another control such
    // as 0x01 becomes "%01". A "%" in the input passes unchanged.
    if (is_forbidden_host_code_point(c)) return std::nullopt;
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x1F || byte > 0x7E) {
      host.push_back('%');
      host.push_back(kHex[byte >> 4]);
      host.push_back(kHex[byte & 0xF]);
    } else {
      host.push_back(c);
    }
  }
  return host;
}

}  // namespace

std::optional<std::string> parse_host(std::string_view input, bool special) {
  if (input.starts_with('[')) {
    if (!input.ends_with(']')) return std::nullopt;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return "[" + serialize_ipv6(*address) + "]";
  }
  if (!special) return parse_opaque_host(input);

  // Decoding comes before the checks so that an escaped delimiter is seen: "a%2Fb" becomes "a/b"
  // and is refused at the "/".
  auto ascii = domain_to_ascii(percent_decode(input));
  if (!ascii) return std::nullopt;
  if (std::any_of(ascii->begin(), ascii->end(), is_forbidden_domain_code_point)) return std::nullopt;
  if (ends_in_a_number(*ascii)) {
    const auto address = parse_ipv4(*ascii);
    if (!address) return std::nullopt;
    return serialize_ipv4(*address);
  }
  return ascii;
}

}  // namespace velmora

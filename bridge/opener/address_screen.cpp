// Screens addresses after the open scope and writes them out in the ASCII form handed over.
#include "bridge/opener/address_screen.hpp"

#include "bridge/acl/url.hpp"
#include "frontend/text_decoding.hpp"

#include <algorithm>
#include <cstddef>
#include <string>

namespace velmora {
namespace {

bool is_control_or_space(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7F;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  return std::ranges::equal(text, lower, [](char a, char b) { return ascii_lower(a) == b; });
}

// The code point of a valid UTF-8 sequence.
char32_t code_point(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead;
  char32_t value = lead & (0x7F >> sequence.size());
  for (std::size_t i = 1; i < sequence.size(); ++i) value = (value << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  return value;
}

bool is_refused_character(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0x061C || c == 0x200E ||
         c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Valid UTF-8 with no refused character.
bool has_clean_characters(std::string_view text) {
  while (!text.empty()) {
    const Utf8Step step = utf8_step(text);
    if (!step.valid || is_refused_character(code_point(text.substr(0, step.length)))) return false;
    text.remove_prefix(step.length);
  }
  return true;
}

// A bidirectional control (or a line or paragraph separator) in the bytes of a decoded form,
// which need not be UTF-8 as a whole.
bool holds_bidi_control(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Step step = utf8_step(bytes.substr(at));
    if (step.valid && step.length > 1) {
      const char32_t c = code_point(bytes.substr(at, step.length));
      if (c > 0x9F && is_refused_character(c)) return true;
    }
    at += step.length;
  }
  return false;
}

// Handlers and whoever shows them the address decode it, more than once in some programs, so every
// percent-decoded form is looked at. Each round makes the text shorter, so the rounds end.
template <class Refuses>
bool any_decoded_form(std::string_view address, Refuses refuses) {
  std::string form(address);
  while (true) {
    if (refuses(std::string_view(form))) return true;
    std::string decoded = percent_decode(form);
    if (decoded == form) return false;
    form = std::move(decoded);
  }
}

// Mail programs differ in how they split a query: RFC 6068 uses "&", some also take ";" or a
// second "?". Splitting at all three, and trimming what some of them trim, errs on refusing.
bool names_an_attachment(std::string_view query) {
  while (true) {
    const std::size_t end = query.find_first_of("&;?");
    std::string_view name = query.substr(0, std::min(end, query.find('=')));
    while (!name.empty() && is_control_or_space(name.front())) name.remove_prefix(1);
    while (!name.empty() && is_control_or_space(name.back())) name.remove_suffix(1);
    if (equals_ignoring_ascii_case(name, "attach") || equals_ignoring_ascii_case(name, "attachment")) return true;
    if (end == std::string_view::npos) return false;
    query.remove_prefix(end + 1);
  }
}

bool asks_for_an_attachment(std::string_view address) {
  const std::size_t question = address.find('?');
  return question != std::string_view::npos && names_an_attachment(address.substr(question + 1));
}

// A mail program may decode the query before it splits it; a line break in a decoded form would
// start a header of the page's choosing ("%0D%0ABcc:"), and so may a C1 control (NEL, U+0085) or
// bytes that are not UTF-8 (an overlong line feed, "%C0%8A") in a program that reads them loosely.
bool mail_address_refused(std::string_view address) {
  return any_decoded_form(address,
                          [](std::string_view form) { return asks_for_an_attachment(form) || !has_clean_characters(form); });
}

// A telephone handler dials what it decodes: a control there ends the number or starts another.
bool telephone_address_refused(std::string_view address) {
  return any_decoded_form(address, [](std::string_view form) { return !has_clean_characters(form); });
}

bool needs_escape(unsigned char byte) {
  return byte <= 0x20 || byte >= 0x7F || byte == '"' || byte == '<' || byte == '>' || byte == '\\' || byte == '^' ||
         byte == '`' || byte == '{' || byte == '|' || byte == '}';
}

void append_escaped(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (needs_escape(byte)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
}

}  // namespace

std::optional<std::string> screened_address(std::string_view address) {
  if (!has_clean_characters(address) || any_decoded_form(address, holds_bidi_control)) return std::nullopt;
  // The URL parser drops spaces at either end; so does what is handed over, or the spaces would
  // come back escaped into the port or host that the parser read without them.
  while (!address.empty() && address.front() == ' ') address.remove_prefix(1);
  while (!address.empty() && address.back() == ' ') address.remove_suffix(1);
  const std::optional<Url> url = parse_url(address);
  if (!url || url->has_credentials) return std::nullopt;
  const std::size_t colon = address.find(':');
  std::string_view rest = address.substr(colon + 1);
  std::string out = url->scheme + ":";
  if (url->host && is_special_scheme(url->scheme)) {
    // "//", the authority as written, then what follows it: the authority is replaced by the
    // parser's serialisation of host and port.
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
    rest.remove_prefix(std::min(rest.find_first_of("/\\?#"), rest.size()));
    out += "//" + *url->host;
    if (url->port) out += ":" + url->port_text();
    if (rest.empty() || (rest.front() != '/' && rest.front() != '\\')) out += '/';
  }
  std::string tail(rest);
  // In a web address a backslash before the query is a path separator, as the engine reads it.
  if (is_special_scheme(url->scheme)) {
    std::replace(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(std::min(tail.find_first_of("?#"), tail.size())),
                 '\\', '/');
  }
  append_escaped(out, tail);
  if (url->scheme == "mailto" && mail_address_refused(out)) return std::nullopt;
  if (url->scheme == "tel" && telephone_address_refused(out)) return std::nullopt;
  return out;
}

}  // namespace velmora

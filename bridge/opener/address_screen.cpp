// Screens addresses for control characters, spaces and mail attachments after the open scope.
#include "bridge/opener/address_screen.hpp"

#include "frontend/text_decoding.hpp"

#include <algorithm>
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

// A program may decode the query before it splits it, and more than once; look at every form.
bool asks_for_an_attachment(std::string_view address) {
  if (!equals_ignoring_ascii_case(address.substr(0, 7), "mailto:")) return false;
  const std::size_t question = address.find('?');
  if (question == std::string_view::npos) return false;
  std::string query(address.substr(question + 1));
  while (true) {
    if (names_an_attachment(query)) return true;
    std::string decoded = percent_decode(query);
    if (decoded == query) return false;
    query = std::move(decoded);
  }
}

}  // namespace

bool passes_address_screen(std::string_view address) {
  return std::ranges::none_of(address, is_control_or_space) && !asks_for_an_attachment(address);
}

}  // namespace velmora

// Cutting a text short without splitting a UTF-8 character.
#include "bridge/dispatch/text_excerpt.hpp"

namespace velmora {

std::string text_excerpt(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  constexpr std::string_view kEllipsis = "…";
  if (max_bytes < kEllipsis.size()) return {};
  // The ellipsis counts toward the bound: the cut comes before it.
  std::size_t end = max_bytes - kEllipsis.size();
  // Back over continuation bytes (10xxxxxx) to the start of the character that would be split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)).append(kEllipsis);
}

}  // namespace velmora

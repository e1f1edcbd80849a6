// Filling the placeholder of an embedded page script.
#include "shell/win32/script_placeholder.hpp"

#include <stdexcept>

namespace velmora {

// Splices the text in unescaped at the first occurrence of the placeholder; a second occurrence
// would stay, and a placeholder inside the text is not filled in turn.
std::string fill_placeholder(std::string_view script, std::string_view placeholder, std::string_view text) {
  const std::size_t at = script.find(placeholder);
  if (at == std::string_view::npos) {
    throw std::logic_error("an embedded page script lacks its placeholder " + std::string(placeholder));
  }
  return std::string(script.substr(0, at)) + std::string(text) + std::string(script.substr(at + placeholder.size()));
}

}  // namespace velmora

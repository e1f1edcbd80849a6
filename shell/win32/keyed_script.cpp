// Putting the run's key into a page script of the shell.
#include "shell/win32/keyed_script.hpp"

#include <stdexcept>

namespace velmora {

std::string keyed_script(std::string_view script, std::string_view invoke_key) {
  constexpr std::string_view placeholder = "/*__VELMORA_KEY__*/";
  const std::size_t at = script.find(placeholder);
  if (at == std::string_view::npos) throw std::logic_error("a keyed page script lacks its key placeholder");
  return std::string(script.substr(0, at)) + std::string(invoke_key) + std::string(script.substr(at + placeholder.size()));
}

}  // namespace velmora

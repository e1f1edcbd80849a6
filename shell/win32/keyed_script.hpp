// A page script of the shell with the run's key put in place: the host acts on no report of its
// scripts that lacks the key, so no page can fake one.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// `script` with its one key placeholder ("/*__VELMORA_KEY__*/", inside a string literal)
// replaced by `invoke_key`. Throws std::logic_error when the script has no placeholder.
[[nodiscard]] std::string keyed_script(std::string_view script, std::string_view invoke_key);

}  // namespace velmora

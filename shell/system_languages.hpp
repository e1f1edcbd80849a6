// The user's languages as the system lists them, most wanted first: each backend reads its own
// system's list (shell/gtk, shell/win32), and shell/policy/listener_language.hpp chooses from it.
#pragma once

#include <string>
#include <vector>

namespace velmora {

[[nodiscard]] std::vector<std::string> system_languages();

}  // namespace velmora

// Quotes one argument for a Windows command line, so the program's parser gives it back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Works on UTF-8 or any ASCII-compatible text: only spaces, tabs, quotes and backslashes matter.
// Follows the rules of CommandLineToArgvW and the C runtime's argument parser:
// https://learn.microsoft.com/en-us/cpp/c-language/parsing-c-command-line-arguments
[[nodiscard]] std::string quote_windows_argument(std::string_view argument);

}  // namespace velmora

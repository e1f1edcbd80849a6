// Handing a text to a script the shell runs in a page, as a value and never as script source.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// `text` as a JavaScript string literal: JSON's, ASCII only, so U+2028 and U+2029 are escaped and
// nothing of the text can end the literal; invalid UTF-8 becomes U+FFFD.
[[nodiscard]] std::string script_string_literal(std::string_view text);

// A script that runs `body` as the body of a function of one parameter named `parameter`, and
// calls it with `argument` as a string value. For engines that run script text only; where an
// engine can pass arguments to a function body itself, the body is the same.
[[nodiscard]] std::string function_call_script(std::string_view body, std::string_view parameter,
                                               std::string_view argument);

}  // namespace velmora

// A page script's text argument as a JSON string literal.
#include "bridge/transport/script_call.hpp"

#include <nlohmann/json.hpp>

namespace velmora {

std::string script_string_literal(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string function_call_script(std::string_view body, std::string_view parameter, std::string_view argument) {
  // The line breaks keep a body that ends in a line comment from swallowing the call.
  std::string script = "((";
  script.append(parameter).append(") => {\n").append(body).append("\n})(");
  script.append(script_string_literal(argument)).append(");");
  return script;
}

}  // namespace velmora

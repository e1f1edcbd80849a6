// Reads a named text argument, with the failure details pages see.
#include "bridge/dispatch/read_argument.hpp"

namespace velmora {
namespace {

// A short description of a wrongly typed value, for the "invalid type: " detail.
std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::array: return "a sequence";
    case nlohmann::json::value_t::object: return "a map";
    case nlohmann::json::value_t::binary: return "a byte array";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::discarded: break;
  }
  return "an unreadable value";
}

}  // namespace

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view detail) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(detail);
  return text;
}

TextArgument read_argument(const CommandCall& call, std::string_view key, Presence presence,
                           std::string_view expected) {
  const std::string_view command = call.cmd;
  const auto fail = [&](std::string_view detail) {
    return ArgumentFailure{invalid_args_text(key, command, detail)};
  };

  if (key.empty()) {
    return fail("command " + std::string(command) + " has an argument with no name with a non-optional value");
  }
  const auto* object = std::get_if<nlohmann::json>(&call.payload);
  if (object == nullptr) {
    return fail("command " + std::string(command) + " expected a value for key " + std::string(key) +
                " but the IPC call used a bytes payload");
  }
  const auto member = object->is_object() ? object->find(key) : object->end();
  if (member == object->end()) {
    if (presence == Presence::optional) return std::optional<std::string>{};
    return fail("command " + std::string(command) + " missing required key " + std::string(key));
  }
  if (member->is_null() && presence == Presence::optional) return std::optional<std::string>{};
  if (!member->is_string()) {
    return fail("invalid type: " + describe(*member) + ", expected " + std::string(expected));
  }
  return std::optional<std::string>{member->get<std::string>()};
}

}  // namespace velmora

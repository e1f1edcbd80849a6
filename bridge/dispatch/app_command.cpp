// The program's own command, "greet", which answers with a greeting.
#include "bridge/dispatch/app_command.hpp"

#include "bridge/dispatch/read_argument.hpp"

namespace velmora {

// Answers a single command: app_commands pairs its name with handle_app_command, which reads the
// argument "name" and settles the call with greeting_for's text or the failure's. "Ada" gives
// "Hello, Ada! You've been greeted from C++!".
std::string greeting_for(std::string_view name) {
  std::string text = "Hello, ";
  text.append(name).append("! You've been greeted from C++!");
  return text;
}

namespace {
constexpr std::string_view kGreet = "greet";
}  // namespace

bool handle_app_command(CommandCall& call, Responder& responder) {
  // Leaves the responder untouched, so the bridge can still reject the call as not found.
  if (call.cmd != kGreet) return false;
  auto name = read_argument(call, "name", Presence::required, "a borrowed string");
  if (const auto* failure = std::get_if<ArgumentFailure>(&name)) {
    responder.reject_text(failure->text);
  } else {
    responder.resolve(greeting_for(*std::get<std::optional<std::string>>(name)));
  }
  return true;
}

AppCommands app_commands() { return {{std::string(kGreet)}, handle_app_command}; }

}  // namespace velmora

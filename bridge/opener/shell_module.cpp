// The opener's command handler: reads "open"'s arguments, checks the scope, asks the system.
#include "bridge/opener/shell_module.hpp"

#include "bridge/dispatch/read_argument.hpp"
#include "bridge/opener/address_screen.hpp"
#include "bridge/opener/launch_program.hpp"
#include "bridge/opener/link_interception_js.hpp"
#include "bridge/opener/windows_argument_quoting.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <stdexcept>

namespace velmora {
namespace {

// The process commands: known to the module, refused for every page by the permission table.
constexpr std::array<std::string_view, 4> kProcessCommands{"execute", "spawn", "stdin_write", "kill"};

bool selects_built_in_scope(const nlohmann::json& settings) {
  return settings.is_object() && settings.size() == 1 && settings.contains("open") && settings["open"] == true;
}

// The host goes in as a JavaScript string's content; a host name needs no escaping, and anything
// else is refused rather than written into a script.
std::string link_interception_script(std::string_view station_host) {
  constexpr std::string_view kPlaceholder = "__VELMORA_STATION_HOST__";
  const bool plain = std::all_of(station_host.begin(), station_host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '[' || c == ']' || c == ':';
  });
  if (!plain) throw std::invalid_argument("the station's host is not a plain host name: " + std::string(station_host));
  std::string script(embedded::link_interception_js);
  const std::size_t at = script.find(kPlaceholder);
  if (at == std::string::npos) throw std::logic_error("the link interception script lacks its station host");
  return script.replace(at, kPlaceholder.size(), station_host);
}

}  // namespace

ShellModule::ShellModule(const nlohmann::json& settings, SystemOpener opener, std::string_view station_host)
    : opener_(std::move(opener)), page_script_(link_interception_script(station_host)) {
  if (!selects_built_in_scope(settings)) {
    throw std::invalid_argument("shell module settings must be {\"open\": true}, got " + settings.dump());
  }
  if (!opener_) throw std::invalid_argument("shell module needs a system opener");
}

std::string_view ShellModule::page_script() const { return page_script_; }

bool ShellModule::handle(CommandCall& call, Responder& responder) {
  if (call.cmd == "open") {
    open(call, responder);
    return true;
  }
  for (const auto command : kProcessCommands) {
    if (call.cmd == command) {
      responder.reject_text("Command " + call.cmd + " refused: this program starts no processes");
      return true;
    }
  }
  return false;
}

void ShellModule::open(const CommandCall& call, Responder& responder) const {
  auto path = read_argument(call, "path", Presence::required, "a string");
  if (const auto* failure = std::get_if<ArgumentFailure>(&path)) return responder.reject_text(failure->text);
  auto with = read_argument(call, "with", Presence::optional, "a string");
  if (const auto* failure = std::get_if<ArgumentFailure>(&with)) return responder.reject_text(failure->text);

  OpenRequest request;
  const std::string& address = *std::get<std::optional<std::string>>(path);
  if (const auto& given = std::get<std::optional<std::string>>(with)) {
    std::optional<LaunchProgram> program = launch_program_for(*given);
    if (!program) return responder.reject_text(invalid_args_text("with", call.cmd, "unknown program " + *given));
    request.program = std::move(program->program);
    request.leading_argument = std::string(program->leading_argument);
  }

  // The pattern judges only how the address begins; the screen looks at the rest of it, and the
  // handler gets the screen's clean ASCII form, never the page's own text.
  std::optional<std::string> screened = scope_.allows(address) ? screened_address(address) : std::nullopt;
  if (!screened) {
    return responder.reject_text("Scoped command argument at position 0 was found, but failed regex validation " +
                                 scope_.source());
  }
  request.address = std::move(*screened);
  if (request.program) {
    request.windows_parameters = quote_windows_argument(request.address);
    if (!request.leading_argument.empty()) request.windows_parameters.insert(0, request.leading_argument + " ");
  }
  if (admission_) {
    if (std::optional<std::string> refusal = admission_(call)) return responder.reject_text(*refusal);
  }
  if (const auto failure = opener_(request)) {
    return responder.reject_text("Scoped shell IO error: " + failure->message + " (os error " +
                                 std::to_string(failure->code) + ")");
  }
  responder.resolve(nullptr);
}

}  // namespace velmora

// The window module's commands: read the arguments, ask the backend, answer in the module's JSON.
#include "modules/window/window_module.hpp"

#include "bridge/dispatch/command_failure.hpp"
#include "bridge/dispatch/read_argument.hpp"
#include "modules/window/drag_region_js.hpp"
#include "modules/window/monitor_lookup.hpp"
#include "modules/window/window_json.hpp"

#include <array>
#include <stdexcept>
#include <utility>

namespace velmora {
namespace {

using nlohmann::json;
using StateQuery = json (*)(const WindowState&);

// The commands that answer from one window's state alone.
constexpr std::array<std::pair<std::string_view, StateQuery>, 18> kStateQueries{{
    {"scale_factor", [](const WindowState& s) -> json { return s.scale_factor; }},
    {"inner_position", [](const WindowState& s) { return to_json(s.inner_position); }},
    {"outer_position", [](const WindowState& s) { return to_json(s.outer_position); }},
    {"inner_size", [](const WindowState& s) { return to_json(s.inner_size); }},
    {"outer_size", [](const WindowState& s) { return to_json(s.outer_size); }},
    {"is_fullscreen", [](const WindowState& s) -> json { return s.fullscreen; }},
    {"is_minimized", [](const WindowState& s) -> json { return s.minimized; }},
    {"is_maximized", [](const WindowState& s) -> json { return s.maximized; }},
    {"is_focused", [](const WindowState& s) -> json { return s.focused; }},
    {"is_decorated", [](const WindowState& s) -> json { return s.decorated; }},
    {"is_resizable", [](const WindowState& s) -> json { return s.resizable; }},
    {"is_maximizable", [](const WindowState& s) -> json { return s.maximizable; }},
    {"is_minimizable", [](const WindowState& s) -> json { return s.minimizable; }},
    {"is_closable", [](const WindowState& s) -> json { return s.closable; }},
    {"is_visible", [](const WindowState& s) -> json { return s.visible; }},
    {"title", [](const WindowState& s) -> json { return s.title; }},
    {"theme", [](const WindowState& s) { return to_json(s.theme); }},
    {"current_monitor", [](const WindowState& s) { return to_json(s.current_monitor); }},
}};

// Looks the command up by a linear search of the table. A null result means that no state query
// has this name, and handle() then goes on to the other commands.
StateQuery find_state_query(std::string_view command) {
  for (const auto& [name, query] : kStateQueries) {
    if (name == command) return query;
  }
  return nullptr;
}

std::string no_window_text(std::string_view label) {
  return "window not found: no window has the label `" + std::string(label) + "`";
}

// The window a command is about: the one named by the optional `label` argument, else the
// calling window.
std::string target_label(const CommandCall& call) {
  auto label = take(read_argument(call, "label", Presence::optional, "a string"));
  // What counts is whether the argument is present, not its text: an empty string is looked up as
  // a label and does not fall back to the calling window.
  return label ? std::move(*label) : call.window_label;
}

double coordinate(const CommandCall& call, std::string_view key) {
  // Presence::required is what allows the dereference without a check.
  return *take(read_number_argument(call, key, Presence::required, "a number"));
}

}  // namespace

WindowModule::WindowModule(std::shared_ptr<WindowHost> host) : host_(std::move(host)) {
  // Refusing a null host here lets handle() use host_ without testing it.
  if (!host_) throw std::invalid_argument("the window module needs a window host");
}

std::string_view WindowModule::page_script() const { return embedded::drag_region_js; }

// The return value says whether the command is recognised, not whether it succeeded: a query about
// an unknown window still returns true, its failure being raised inside answer_call. Only the
// final return gives false, with the responder untouched.
bool WindowModule::handle(CommandCall& call, Responder& responder) {
  const std::string_view command = call.cmd;
  if (const StateQuery query = find_state_query(command)) {
    answer_call(responder, [&] {
      const std::string label = target_label(call);
      // The state is fetched once as a whole and the query picks its part from that snapshot, so
      // "title" and "theme" cost the host the same call.
      const auto state = host_->window_state(label);
      if (!state) throw CommandFailure(no_window_text(label));
      responder.resolve(query(*state));
    });
    return true;
  }
  if (command == "internal_toggle_maximize") {
    answer_call(responder, [&] {
      const std::string label = target_label(call);
      // The host reports an unknown label by returning false, which becomes the same failure text
      // as for the state queries. Success carries no data, hence the null answer.
      if (!host_->toggle_maximize(label)) throw CommandFailure(no_window_text(label));
      responder.resolve(nullptr);
    });
    return true;
  }
  if (command == "available_monitors") {
    // Starting from an explicit array makes a desktop without monitors answer [], where a
    // default-constructed json would answer null. No argument is read here, so there is no
    // argument failure for answer_call to handle.
    json list = json::array();
    for (const Monitor& monitor : host_->monitors()) list.push_back(to_json(monitor));
    responder.resolve(std::move(list));
    return true;
  }
  if (command == "primary_monitor") {
    // The temporary list lives until the end of this statement, and the lookup returns a copy, so
    // the span it searches does not dangle.
    responder.resolve(to_json(primary_monitor(host_->monitors())));
    return true;
  }
  if (command == "monitor_from_point") {
    answer_call(responder, [&] {
      // Reading the coordinates can fail, so this runs inside answer_call. x is read first: when
      // both are missing, the failure is about x.
      const double x = coordinate(call, "x");
      const double y = coordinate(call, "y");
      // A point outside every monitor is an ordinary answer, null, not a failure. With a single
      // 1920 by 1080 monitor at 0, 0, the point 1920, 10 gives null.
      responder.resolve(to_json(monitor_at(host_->monitors(), x, y)));
    });
    return true;
  }
  if (command == "cursor_position") {
    responder.resolve(to_json(host_->cursor_position()));
    return true;
  }
  return false;
}

}  // namespace velmora

// Verifies, authorizes and routes calls from pages.
#include "bridge/dispatch/command_bridge.hpp"

#include "bridge/dispatch/command_name.hpp"
#include "bridge/key/invoke_key.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace velmora {
namespace {

std::string not_allowed_text(std::string_view cmd) { return "Command " + std::string(cmd) + " not allowed by ACL"; }
std::string not_found_text(std::string_view cmd) { return "Command " + std::string(cmd) + " not found"; }

}  // namespace

CommandBridge::CommandBridge(std::string invoke_key, std::shared_ptr<const PermissionTable> table,
                             OriginClassifier classifier, ModuleRegistry modules, AppCommands app_commands)
    : invoke_key_(std::move(invoke_key)),
      table_(std::move(table)),
      classifier_(std::move(classifier)),
      modules_(std::move(modules)),
      app_commands_(std::move(app_commands)) {
  if (!table_) throw std::invalid_argument("CommandBridge needs a permission table");
  if (!app_commands_.handler) throw std::invalid_argument("CommandBridge needs an application command handler");
}

void CommandBridge::dispatch_call(CommandCall& call, Responder responder) const {
  if (!call.judged) {
    // A page without the run's key is not ours to answer. The line names neither key.
    if (!invoke_keys_equal(invoke_key_, call.invoke_key)) {
      std::fputs("velmora: dropped a command call that carried a wrong invoke key\n", stderr);
      return;
    }
    if (std::optional<std::string> refusal = judge(call)) {
      responder.reject_text(*refusal);
      return;
    }
  }
  // A handler that throws must not take the event loop down with it, nor leave the page waiting.
  try {
    route(call, responder);
  } catch (const std::exception& error) {
    responder.reject_text("Command " + call.cmd + " failed: " + error.what());
  }
}

// Routes a judged call by its name.
void CommandBridge::route(CommandCall& call, Responder& responder) const {
  const auto module_command = split_module_command(call.cmd);
  if (module_command) {
    CommandModule* module = modules_.find(module_command->module);
    if (module == nullptr) {
      responder.reject_text("plugin " + std::string(module_command->module) + " not found");
      return;
    }
    // The module sees only its command part; the views into the full name end here.
    call.cmd = std::string(module_command->command);
    if (!module->handle(call, responder)) responder.reject_text("Command " + call.cmd + " not found");
    return;
  }

  if (!app_commands_.handler(call, responder)) responder.reject_text(not_found_text(call.cmd));
}

// A frame acts inside the pages around it: a module command needs the grant of every document
// from the caller up to the top-level one, so that no other site can frame a granted page, or
// frame a frame of one, and act through it.
std::optional<std::vector<const PermissionEntry*>> CommandBridge::authorize(const CommandCall& call) const {
  std::vector<CallOrigin> around;
  around.reserve(call.enclosing_page_addresses.size() + 1);
  for (const std::string& enclosing : call.enclosing_page_addresses) around.push_back(classifier_.classify(enclosing));
  if (call.top_page_address) around.push_back(classifier_.classify(*call.top_page_address));
  return table_->authorize(call.cmd, call.window_label, call.webview_label, classifier_.classify(call.page_address),
                           around);
}

std::optional<std::string> CommandBridge::judge(CommandCall& call) const {
  if (!split_module_command(call.cmd)) {
    if (std::ranges::find(app_commands_.names, call.cmd) == app_commands_.names.end()) return not_found_text(call.cmd);
  } else if (auto permissions = authorize(call)) {
    call.permissions = std::move(*permissions);
  } else if (call.cmd != kChannelFetchCommand) {
    // The channel's own fetch answers whoever holds the channel's id, granted or not.
    return not_allowed_text(call.cmd);
  }
  call.judged = true;
  return std::nullopt;
}

bool CommandBridge::grants(std::string_view cmd, std::string_view window, std::string_view webview,
                           std::string_view page_address) const {
  return table_->authorize(cmd, window, webview, classifier_.classify(page_address)).has_value();
}

}  // namespace velmora

// Verifies, authorizes and routes calls from pages.
#include "bridge/dispatch/command_bridge.hpp"

#include "bridge/dispatch/command_name.hpp"
#include "bridge/key/invoke_key.hpp"

#include <cstdio>
#include <stdexcept>

namespace velmora {
namespace {

std::string not_allowed_text(std::string_view cmd) { return "Command " + std::string(cmd) + " not allowed by ACL"; }

}  // namespace

CommandBridge::CommandBridge(std::string invoke_key, std::shared_ptr<const PermissionTable> table,
                             OriginClassifier classifier, ModuleRegistry modules, AppCommandHandler app_commands)
    : invoke_key_(std::move(invoke_key)),
      table_(std::move(table)),
      classifier_(std::move(classifier)),
      modules_(std::move(modules)),
      app_commands_(std::move(app_commands)) {
  if (!table_) throw std::invalid_argument("CommandBridge needs a permission table");
  if (!app_commands_) throw std::invalid_argument("CommandBridge needs an application command handler");
}

void CommandBridge::dispatch_call(CommandCall& call, Responder responder) const {
  // A page without the run's key is not ours to answer. The line names neither key.
  if (!invoke_keys_equal(invoke_key_, call.invoke_key)) {
    std::fputs("velmora: dropped a command call that carried a wrong invoke key\n", stderr);
    return;
  }
  // A handler that throws must not take the event loop down with it, nor leave the page waiting.
  try {
    route(call, responder);
  } catch (const std::exception& error) {
    responder.reject_text("Command " + call.cmd + " failed: " + error.what());
  }
}

void CommandBridge::route(CommandCall& call, Responder& responder) const {
  const auto module_command = split_module_command(call.cmd);
  if (module_command) {
    auto permissions = authorize(call);
    if (!permissions && call.cmd != kChannelFetchCommand) {
      responder.reject_text(not_allowed_text(call.cmd));
      return;
    }
    if (permissions) call.permissions = std::move(*permissions);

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

  if (!app_commands_(call, responder)) responder.reject_text("Command " + call.cmd + " not found");
}

// A frame acts inside the pages around it: a module command needs the grant of every document
// from the caller up to the top-level one, so that no other site can frame a granted page, or
// frame a frame of one, and act through it.
std::optional<std::vector<const PermissionEntry*>> CommandBridge::authorize(const CommandCall& call) const {
  auto permissions = table_->authorize(call.cmd, call.window_label, call.webview_label,
                                       classifier_.classify(call.page_address));
  if (!permissions) return std::nullopt;
  for (const std::string& enclosing : call.enclosing_page_addresses) {
    if (!grants(call.cmd, call.window_label, call.webview_label, enclosing)) return std::nullopt;
  }
  if (call.top_page_address && !grants(call.cmd, call.window_label, call.webview_label, *call.top_page_address)) {
    return std::nullopt;
  }
  return permissions;
}

std::optional<std::string> CommandBridge::refusal_before_arguments(const CommandCall& call) const {
  if (!split_module_command(call.cmd) || call.cmd == kChannelFetchCommand || authorize(call)) return std::nullopt;
  return not_allowed_text(call.cmd);
}

bool CommandBridge::grants(std::string_view cmd, std::string_view window, std::string_view webview,
                           std::string_view page_address) const {
  return table_->authorize(cmd, window, webview, classifier_.classify(page_address)).has_value();
}

}  // namespace velmora

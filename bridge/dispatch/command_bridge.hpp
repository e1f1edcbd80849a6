// The host side of the page-to-host bridge: checks each call and routes it to the handler that owns it.
#pragma once

#include "bridge/acl/origin_classifier.hpp"
#include "bridge/acl/permission_table.hpp"
#include "bridge/dispatch/command_call.hpp"
#include "bridge/dispatch/module_registry.hpp"
#include "bridge/dispatch/responder.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Handles application commands (names without "plugin:"); returns whether it recognised the name.
using AppCommandHandler = std::function<bool(CommandCall&, Responder&)>;

// The application commands' handler and the names it recognises, known before any call is read, so
// that a call of another name is refused before its arguments are parsed.
struct AppCommands {
  std::vector<std::string> names;
  AppCommandHandler handler;
};

class CommandBridge {
 public:
  CommandBridge(std::string invoke_key, std::shared_ptr<const PermissionTable> table, OriginClassifier classifier,
                ModuleRegistry modules, AppCommands app_commands);

  // Settles the call at most once, or drops it without a reply when its invoke key is wrong. A
  // handler's exception that escapes unsettled rejects the call with its message. A call that
  // `judge` let go on (`call.judged`) is routed as judged: its key and its grants are not looked
  // at again.
  void dispatch_call(CommandCall& call, Responder responder) const;

  // Judges a call by its name, caller and place alone, before anything that comes with it (its
  // arguments, its options) is read: the refusal text for a name no handler knows or a module
  // command the caller's pages are not granted (the permission table asked once, for the whole
  // chain of pages); nothing when the call may go on, which is then marked judged and carries the
  // entries that allowed it. The transport calls this after it compared the key; `call` needs only
  // its name, labels and addresses.
  [[nodiscard]] std::optional<std::string> judge(CommandCall& call) const;

  // Whether the permission table grants module command `cmd` to a page at `page_address` in this
  // window and web view: the shell's own test of which pages may hand addresses to the system.
  [[nodiscard]] bool grants(std::string_view cmd, std::string_view window, std::string_view webview,
                            std::string_view page_address) const;

  // For the window shell, which writes the key into the bridge script of every page.
  [[nodiscard]] const std::string& invoke_key() const { return invoke_key_; }
  [[nodiscard]] const ModuleRegistry& modules() const { return modules_; }

 private:
  void route(CommandCall& call, Responder& responder) const;
  [[nodiscard]] std::optional<std::vector<const PermissionEntry*>> authorize(const CommandCall& call) const;

  std::string invoke_key_;
  std::shared_ptr<const PermissionTable> table_;
  OriginClassifier classifier_;
  ModuleRegistry modules_;
  AppCommands app_commands_;
};

}  // namespace velmora

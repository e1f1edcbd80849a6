// The external opener, module "shell": "open" hands scoped addresses to the operating system.
#pragma once

#include "bridge/dispatch/command_module.hpp"
#include "bridge/opener/child_process_table.hpp"
#include "bridge/opener/open_scope.hpp"
#include "bridge/opener/system_opener.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class ShellModule final : public CommandModule {
 public:
  // `settings` is the module's entry of the module settings; {"open": true} selects the built-in
  // open scope. Throws std::invalid_argument for any other settings: none is defined. The link
  // interception serves the https pages of `station_host` (none when it is empty).
  ShellModule(const nlohmann::json& settings, SystemOpener opener, std::string_view station_host = {});

  [[nodiscard]] std::string_view name() const override { return "shell"; }
  bool handle(CommandCall& call, Responder& responder) override;
  [[nodiscard]] std::string_view page_script() const override;

  // The last word before an address leaves for the system, asked only for a call that would
  // otherwise open: the text to refuse it with, or nothing to let it go. A call that fails on its
  // arguments or its scope never reaches it, so a refused call costs the page nothing.
  using Admission = std::function<std::optional<std::string>(const CommandCall&)>;
  void set_admission(Admission admission) { admission_ = std::move(admission); }

  [[nodiscard]] const OpenScope& scope() const { return scope_; }
  [[nodiscard]] const ChildProcessTable& children() const { return children_; }

 private:
  void open(const CommandCall& call, Responder& responder) const;

  OpenScope scope_;
  SystemOpener opener_;
  Admission admission_;
  ChildProcessTable children_;
  std::string page_script_;
};

}  // namespace velmora

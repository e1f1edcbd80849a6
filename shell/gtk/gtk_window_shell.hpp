// The Linux window shell: GTK 3 windows, each with a WebKitGTK web view, on GTK's main loop.
#pragma once

#include "bridge/dispatch/command_bridge.hpp"
#include "shell/gtk/application_instance.hpp"
#include "shell/gtk/call_channel.hpp"
#include "shell/gtk/engine_handovers.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gtk_module_hosts.hpp"
#include "shell/window_shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <vector>

namespace velmora {

class GtkWindowShell final : public WindowShell {
 public:
  GtkWindowShell(const AppContext& context, std::unique_ptr<CommandBridge> bridge,
                 RunEventHandler on_run_event, std::unique_ptr<ApplicationInstance> instance,
                 GtkModuleHosts module_hosts, std::shared_ptr<HandoverBudget> handover_budget);
  ~GtkWindowShell() override;

 private:
  RunOutcome run_impl() override;

  // The loop's first turn: every window of the configuration, then the "ready" event.
  void create_windows();
  void create_window_with_web_view(const WindowConfig& entry);
  WebKitWebContext* web_context();
  void on_window_destroyed(GtkWidget* window);
  bool raise(RunEvent::Kind kind);

  const AppContext& context_;
  std::unique_ptr<CommandBridge> bridge_;
  RunEventHandler on_run_event_;
  GtkModuleHosts module_hosts_;
  // Declared before the engine context and the views, whose signals point at it.
  CallChannel channel_;
  EngineHandovers handovers_;
  GObjectPtr<WebKitWebContext> web_context_;
  std::vector<GtkWidget*> windows_;
  // Owns the identifier on the session bus and the profile's lock until the program ends.
  std::unique_ptr<ApplicationInstance> instance_;
  RunOutcome outcome_;
  bool failed_ = false;
};

}  // namespace velmora

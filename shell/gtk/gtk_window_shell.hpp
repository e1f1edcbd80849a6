// The Linux window shell: GTK 3 windows, each with a WebKitGTK web view, on GTK's main loop.
#pragma once

#include "bridge/dispatch/command_bridge.hpp"
#include "shell/gtk/call_channel.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/window_shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <vector>

namespace velmora {

class GtkWindowShell final : public WindowShell {
 public:
  GtkWindowShell(const AppContext& context, std::unique_ptr<CommandBridge> bridge,
                 RunEventHandler on_run_event);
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
  // Declared before the engine context and the views, whose signals point at it.
  CallChannel channel_;
  GObjectPtr<WebKitWebContext> web_context_;
  std::vector<GtkWidget*> windows_;
  RunOutcome outcome_;
  bool failed_ = false;
};

}  // namespace velmora

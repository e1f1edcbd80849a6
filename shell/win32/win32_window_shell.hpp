// The Windows window shell: Win32 windows, each with a WebView2 web view, on the thread's
// message loop.
#pragma once

#include "bridge/dispatch/command_bridge.hpp"
#include "shell/win32/instance_mutex.hpp"
#include "shell/win32/main_window.hpp"
#include "shell/win32/call_channel.hpp"
#include "shell/win32/web_view.hpp"
#include "shell/win32/webview2_loader.hpp"
#include "shell/win32/win32_module_hosts.hpp"
#include "shell/window_shell.hpp"

#include "WebView2.h"

#include <wrl/client.h>

#include <filesystem>
#include <functional>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class Win32WindowShell final : public WindowShell {
 public:
  // `instance` is kept for the whole run: while it lives, a later start hands over to this one.
  Win32WindowShell(const AppContext& context, std::unique_ptr<CommandBridge> bridge, RunEventHandler on_run_event,
                   std::unique_ptr<InstanceMutex> instance, Win32ModuleHosts module_hosts);
  ~Win32WindowShell() override;

 private:
  // A window with its web view; the channel is the web view's own. Entries stay until the shell
  // goes, so a window's object outlives its destruction messages.
  struct Window {
    bool closed = false;
    std::unique_ptr<MainWindow> native;
    std::unique_ptr<CallChannel> channel;
    std::unique_ptr<WebView> web_view;
    // Lives as long as the window: a web view built anew keeps the count of the engine's faults.
    std::unique_ptr<EngineRecovery> recovery = std::make_unique<EngineRecovery>();
    // Where the web view built anew after the engine's browser process exited goes.
    std::string rebuild_address;
  };

  RunOutcome run_impl() override;
  // The loop's first turn: the data folder and the engine's environment, so that a machine
  // without the engine never sees a window; then every window of the configuration with its
  // web view.
  void start_engine();
  // The native windows of the configuration, hidden, once; a failure ends the run.
  void build_windows();
  // The environment is ready: the windows (built hidden meanwhile) appear with their web views.
  void create_windows();
  void create_window(const WindowConfig& entry);
  void create_web_view(Window& window, std::string address);
  // The engine's browser process exited: the web views it closed go, and a new environment is
  // asked for; the windows stay.
  void rebuild_engine();
  // The web views went with the browser process: built anew once the engine's processes are gone.
  void rebuild_when_engine_gone();
  void watch_browser_exit(ICoreWebView2Environment* environment);
  HRESULT on_environment(HRESULT result, ICoreWebView2Environment* environment);
  // Asks the loader for an environment, as at start; `done` gets the engine's answer.
  using EnvironmentMade = std::function<void(HRESULT result, ICoreWebView2Environment* environment)>;
  HRESULT create_environment(EnvironmentMade done);
  // A new environment for a web view whose creation failed; it replaces the shell's.
  void fresh_environment(EnvironmentMade done);
  void fail(std::string description);
  void on_window_destroyed(MainWindow& window);
  Window* find(const MainWindow& native);
  // Where the window procedure's news for the engine go: null until the window has a web view.
  ControllerWindowSync* window_sync_of(const MainWindow& native);
  bool raise(RunEvent::Kind kind);

  const AppContext& context_;
  std::unique_ptr<CommandBridge> bridge_;
  RunEventHandler on_run_event_;
  std::unique_ptr<InstanceMutex> instance_;
  Win32ModuleHosts module_hosts_;
  std::vector<Window> windows_;
  Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment_;
  // The engine's processes for environment_ are all gone: BrowserProcessExited came.
  bool engine_gone_ = false;
  // The environment reports BrowserProcessExited, so a rebuild may wait for it.
  bool exit_reported_ = false;
  bool rebuild_waiting_ = false;
  // The longest a rebuild waits for BrowserProcessExited, which may come late or not at all.
  static constexpr std::chrono::seconds kLongestWaitForExit{5};
  // What the loader needs, kept for an environment made anew when a web view fails to appear.
  CreateEnvironmentFunction create_environment_ = nullptr;
  std::filesystem::path data_folder_;
  std::wstring browser_arguments_;
  RunOutcome outcome_;
  bool failed_ = false;
  std::shared_ptr<Win32WindowShell*> self_ = std::make_shared<Win32WindowShell*>(this);
};

}  // namespace velmora

// The Windows window shell: building it, running the message loop, and the windows' life on it.
#include "shell/win32/win32_window_shell.hpp"

#include "bridge/key/invoke_key.hpp"
#include "platform/windows/utf_conversion.hpp"
#include "shell/policy/budgeted_opener.hpp"
#include "shell/policy/listener_language.hpp"
#include "bridge/transport/page_scripts.hpp"
#include "shell/policy/second_start.hpp"
#include "shell/policy/start_address.hpp"
#include "keeper/system_wake.hpp"
#include "shell/win32/com_callback.hpp"
#include "shell/win32/data_folder.hpp"
#include "shell/win32/engine_settings.hpp"
#include "shell/win32/web_message_bridge.hpp"
#include "shell/win32/environment_options.hpp"
#include "shell/win32/file_drop_messages.hpp"
#include "shell/win32/message_loop_task.hpp"
#include "shell/win32/running_window.hpp"
#include "shell/win32/stream_keeper_host.hpp"
#include "shell/policy/setup_error.hpp"
#include "shell/win32/webview2_loader.hpp"
#include "shell/win32/wide_text.hpp"
#include "shell/system_languages.hpp"
#include "velmora/station.hpp"

#include <objbase.h>
#include <shobjidl.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace velmora {
namespace {

// The first turn of the loop, posted to the thread before the loop starts.
constexpr UINT kFirstTurn = WM_APP + 1;

// The call channel's web messages carry no scheme of their own: only the private origin is local.
OriginClassifier private_origin_classifier() { return OriginClassifier(kPrivateOriginValue); }

// What the loader's error codes mean for someone starting the program.
std::string environment_failure(HRESULT result) {
  if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
    return "no usable Microsoft Edge WebView2 runtime is installed (HRESULT " + hresult_text(result) + ")";
  }
  if (result == HRESULT_FROM_WIN32(ERROR_INVALID_STATE)) {
    return "the WebView2 data folder is in use with other options by another program (HRESULT " +
           hresult_text(result) + ")";
  }
  return "the WebView2 environment could not be created (HRESULT " + hresult_text(result) + ")";
}

}  // namespace

BuildResult build_window_shell(const AppContext& context, AppRegistrations registrations) {
  // Before anything of the engine or the profile: a later start only hands over to the running one.
  auto instance = std::make_unique<InstanceMutex>(context.config.identifier);
  if (instance->state() == InstanceMutex::State::held) {
    return std::make_unique<SecondStart>(bring_running_window_forward);
  }
  // The taskbar groups by this id, which the installer's shortcut carries too: a pinned shortcut
  // and the running window then share one button. It must be set "during an application's
  // initial startup routine", before anything (COM's shell objects included) may look at it;
  // without it the taskbar merely groups less well, so a refusal is no reason to stop.
  // https://learn.microsoft.com/en-us/windows/win32/shell/appids
  SetCurrentProcessExplicitAppUserModelID(utf16(context.config.identifier).c_str());
  // The restart manager may close the program to remove the engine's runtime under it (the
  // engine's documentation of CreateCoreWebView2Controller asks apps to handle that); registered,
  // it is started again afterwards. Not after a crash or a hang: those the window handles itself.
  RegisterApplicationRestart(L"", RESTART_NO_CRASH | RESTART_NO_HANG | RESTART_NO_REBOOT);
  // Apartment-threaded COM on this, the loop's thread: the engine's objects live here, and the
  // opener's ShellExecuteExW needs it too.
  if (const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
      FAILED(result)) {
    return "cannot initialise COM on the main thread (HRESULT " + hresult_text(result) + ")";
  }
  // Sizes are logical pixels on every monitor; without this Windows would stretch a bitmap.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  try {
    // The shell's own modules first, in their fixed order, with the opener beside them.
    Win32ModuleHosts hosts = make_win32_module_hosts();
    ModuleRegistry modules = register_shell_modules(context.config.identifier, context.package_info, hosts.standard, std::move(registrations.modules));
    put_opener_behind_budget(modules, std::make_shared<HandoverBudget>());
    auto bridge = std::make_unique<CommandBridge>(make_invoke_key(), context.permissions,
                                                  private_origin_classifier(), std::move(modules),
                                                  std::move(registrations.commands));
    return std::make_unique<Win32WindowShell>(context, std::move(bridge), std::move(registrations.run_event_handler),
                                              std::move(instance), std::move(hosts));
  } catch (const std::exception& failure) {
    CoUninitialize();
    return std::string(failure.what());
  }
}

Win32WindowShell::Win32WindowShell(const AppContext& context, std::unique_ptr<CommandBridge> bridge,
                                   RunEventHandler on_run_event, std::unique_ptr<InstanceMutex> instance,
                                   Win32ModuleHosts module_hosts)
    : context_(context),
      bridge_(std::move(bridge)),
      on_run_event_(std::move(on_run_event)),
      instance_(std::move(instance)),
      module_hosts_(std::move(module_hosts)) {}

Win32WindowShell::~Win32WindowShell() {
  failed_ = true;  // no run events from here on
  self_.reset();
  // The web views go before their windows, and every engine object before COM.
  for (Window& window : windows_) window.web_view.reset();
  module_hosts_.windows->clear();
  windows_.clear();
  environment_.Reset();
  CoUninitialize();
}

RunOutcome Win32WindowShell::run_impl() {
  PostThreadMessageW(GetCurrentThreadId(), kFirstTurn, 0, 0);
  MSG message{};
  // GetMessage blocks until something happens: an idle window costs no processor time.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd == nullptr && message.message == kFirstTurn) {
      // The engine's environment is made in the background (its browser process starts) while
      // the windows are built beside it, hidden; they appear with their web views once it is ready.
      start_engine();
      if (!failed_) build_windows();
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return outcome_;
}

void Win32WindowShell::build_windows() {
  if (!windows_.empty()) return;  // built already: the environment may come before the first turn ends
  try {
    for (const WindowConfig& entry : context_.config.app.windows) create_window(entry);
  } catch (const std::exception& failure) {
    fail(failure.what());
  }
}

void Win32WindowShell::create_windows() {
  build_windows();
  if (failed_) return;
  for (Window& window : windows_) {
    if (window.closed) continue;
    window.native->show();
    create_web_view(window, start_address(window.native->entry().url, kPrivateOriginValue));
    if (failed_) return;
  }
  raise(RunEvent::Kind::ready);
}

void Win32WindowShell::create_web_view(Window& window, std::string address) {
  const WindowConfig& entry = window.native->entry();
  const std::vector<std::string_view> module_scripts = bridge_->modules().page_scripts();
  std::vector<std::string> scripts = {web_message_bridge_script({bridge_->invoke_key(), entry.label, entry.label})};
  for (std::string& script : document_start_scripts(context_.config.app.exposeGlobalApi, module_scripts)) {
    scripts.push_back(std::move(script));
  }
  if (entry.dragDropEnabled) scripts.push_back(file_drop_script(bridge_->invoke_key()));
  // The keeper runs in the station's frames too: its reports carry a key of their own, never the
  // bridge's.
  std::string keeper_key = make_invoke_key();
  std::string keeper = stream_keeper_page_script(kStationUrl, keeper_key);
  MainWindow* native = window.native.get();
  CallChannel* channel = window.channel.get();
  window.web_view = std::make_unique<WebView>(
      WebViewSetup{entry, context_.assets, bridge_->modules(), std::move(scripts), std::move(address),
                   [this, &entry, channel](ICoreWebView2* view) {
                     return track_web_view(module_hosts_, entry.label, view, channel->documents());
                   },
                   [this](WebViewSetup::EnvironmentMade done) { fresh_environment(std::move(done)); },
                   *window.recovery,
                   ProcessFailureWatch::Shell{
                       .rebuild =
                           [this, native](std::string next) {
                             if (Window* found = find(*native)) found->rebuild_address = std::move(next);
                             rebuild_when_engine_gone();
                           },
                       .give_up = [this](std::string description) { fail(std::move(description)); },
                   },
                   [this, label = entry.label](std::string_view page) {
                     return bridge_->grants("plugin:shell|open", label, label, page);
                   },
                   entry.dragDropEnabled ? module_hosts_.drops : nullptr, bridge_->invoke_key(), std::move(keeper),
                   std::move(keeper_key)},
      *window.channel, [this](std::string description) { fail(std::move(description)); });
  window.web_view->create(environment_.Get(), window.native->handle());
}

// BrowserProcessExited comes "after all resources have been released (including the user data
// folder)", and with ProcessFailed for a crash "the order is not guaranteed" (WebView2.idl,
// ICoreWebView2Environment5::add_BrowserProcessExited): a new environment on the same folder
// waits for it, up to kLongestWaitForExit, since it may come late or, on an older runtime, never.
void Win32WindowShell::rebuild_when_engine_gone() {
  if (rebuild_waiting_) return;
  rebuild_waiting_ = true;
  const auto rebuild = [weak = std::weak_ptr<Win32WindowShell*>(self_)] {
    if (const std::shared_ptr<Win32WindowShell*> alive = weak.lock(); alive && (*alive)->rebuild_waiting_) {
      (*alive)->rebuild_engine();
    }
  };
  // To our message-only window: a thread message is lost while a modal loop (a window drag, a
  // menu) runs.
  if (engine_gone_ || !exit_reported_) {
    post_to_message_loop(rebuild);
  } else {
    post_to_message_loop_after(kLongestWaitForExit, rebuild);
  }
}

void Win32WindowShell::watch_browser_exit(ICoreWebView2Environment* environment) {
  engine_gone_ = false;
  exit_reported_ = false;
  Microsoft::WRL::ComPtr<ICoreWebView2Environment5> environment5;
  if (FAILED(environment->QueryInterface(IID_ICoreWebView2Environment5,
                                         reinterpret_cast<void**>(environment5.GetAddressOf()))) ||
      !environment5) {
    return;
  }
  EventRegistrationToken token{};
  const auto weak = std::weak_ptr<Win32WindowShell*>(self_);
  exit_reported_ = SUCCEEDED(environment5->add_BrowserProcessExited(
      make_callback<ICoreWebView2BrowserProcessExitedEventHandler>(
          IID_ICoreWebView2BrowserProcessExitedEventHandler,
          [weak, environment](ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*) -> HRESULT {
            const std::shared_ptr<Win32WindowShell*> alive = weak.lock();
            // The handler stays with its environment; only the current one's exit counts.
            if (!alive || (*alive)->environment_.Get() != environment) return S_OK;
            Win32WindowShell& shell = **alive;
            shell.engine_gone_ = true;
            if (shell.rebuild_waiting_) {
              post_to_message_loop([weak] {
                if (const std::shared_ptr<Win32WindowShell*> still = weak.lock(); still && (*still)->rebuild_waiting_) {
                  (*still)->rebuild_engine();
                }
              });
            }
            return S_OK;
          })
          .Get(),
      &token));
}

void Win32WindowShell::rebuild_engine() {
  if (failed_) return;
  rebuild_waiting_ = false;
  // The engine closed these web views with its browser process; their objects go before the new
  // environment comes.
  for (Window& window : windows_) {
    if (!window.rebuild_address.empty()) window.web_view.reset();
  }
  environment_.Reset();
  start_engine();
}

void Win32WindowShell::create_window(const WindowConfig& entry) {
  Window window;
  window.native = std::make_unique<MainWindow>(
      entry, context_.default_window_icon,
      MainWindow::Events{
          .resized =
              [this](MainWindow& native, const RECT& client) {
                if (Window* found = find(native); found != nullptr && found->web_view) found->web_view->resize(client);
              },
          .focused =
              [this](MainWindow& native) {
                if (ControllerWindowSync* sync = window_sync_of(native)) sync->focus_received();
              },
          .moved =
              [this](MainWindow& native) {
                if (ControllerWindowSync* sync = window_sync_of(native)) sync->moved();
              },
          .minimized =
              [this](MainWindow& native, bool minimized) {
                if (ControllerWindowSync* sync = window_sync_of(native)) sync->minimized(minimized);
              },
          .power =
              [this](MainWindow& native, WPARAM event) {
                const std::optional<SystemWake> wake = wake_from_power_broadcast(event);
                if (Window* found = find(native); wake && found != nullptr && found->web_view) {
                  found->web_view->system_woke(*wake);
                }
              },
          .destroyed = [this](MainWindow& native) { on_window_destroyed(native); },
      });
  window.channel = std::make_unique<CallChannel>(*bridge_, CallerLabels{entry.label, entry.label});
  track_window(module_hosts_, {entry.label, window.native->handle(), nullptr, entry.maximizable, entry.minimizable});
  windows_.push_back(std::move(window));
}

void Win32WindowShell::start_engine() {
  // The profile folder first: without it the engine would pick a folder of its own.
  DataFolderResult folder = resolve_data_folder(context_.config.identifier);
  if (const auto* failure = std::get_if<std::string>(&folder)) {
    fail(*failure);
    return;
  }
  const LoaderResult loader = load_webview2_loader();
  if (const auto* failure = std::get_if<std::string>(&loader)) {
    fail(*failure);
    return;
  }
  const WindowConfig& first = context_.config.app.windows.front();
  create_environment_ = std::get<CreateEnvironmentFunction>(loader);
  data_folder_ = std::get<std::filesystem::path>(folder);
  browser_arguments_ =
      first.additionalBrowserArgs ? utf16(*first.additionalBrowserArgs) : std::wstring(kDefaultBrowserArguments);
  const auto weak = std::weak_ptr<Win32WindowShell*>(self_);
  const HRESULT result = create_environment([weak](HRESULT created, ICoreWebView2Environment* environment) {
    if (const std::shared_ptr<Win32WindowShell*> alive = weak.lock()) (*alive)->on_environment(created, environment);
  });
  if (FAILED(result)) fail(environment_failure(result));
}

void Win32WindowShell::fresh_environment(EnvironmentMade done) {
  const auto weak = std::weak_ptr<Win32WindowShell*>(self_);
  const HRESULT result = create_environment([weak, done](HRESULT created, ICoreWebView2Environment* environment) {
    const std::shared_ptr<Win32WindowShell*> alive = weak.lock();
    if (!alive) return;
    if (SUCCEEDED(created) && environment != nullptr) (*alive)->environment_ = environment;
    done(created, environment);
  });
  if (FAILED(result)) done(result, nullptr);
}

HRESULT Win32WindowShell::create_environment(EnvironmentMade done) {
  // No browser folder of our own: the loader finds the installed runtime, and its documented
  // overrides on the machine (environment variables, policies) apply as Microsoft describes.
  return create_environment_(
      nullptr, data_folder_.c_str(),
      // The option takes one language: the user's first, as the system's list names it.
      // https://learn.microsoft.com/microsoft-edge/webview2/reference/win32/icorewebview2environmentoptions#get_language
      make_environment_options(browser_arguments_, utf16(web_languages(system_languages()).front())).Get(),
      make_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
          [done = std::move(done)](HRESULT created, ICoreWebView2Environment* environment) -> HRESULT {
            done(created, environment);
            return S_OK;
          })
          .Get());
}

HRESULT Win32WindowShell::on_environment(HRESULT result, ICoreWebView2Environment* environment) {
  if (failed_) return S_OK;
  if (FAILED(result) || environment == nullptr) {
    fail(environment_failure(FAILED(result) ? result : E_POINTER));
    return S_OK;
  }
  environment_ = environment;
  watch_browser_exit(environment);
  const bool rebuilding = std::any_of(windows_.begin(), windows_.end(),
                                      [](const Window& each) { return !each.rebuild_address.empty(); });
  if (!rebuilding) {
    // The engine runs: now the windows may appear, and their web views fill them.
    create_windows();
    return S_OK;
  }
  for (Window& window : windows_) {
    if (window.closed || window.rebuild_address.empty()) continue;
    create_web_view(window, std::exchange(window.rebuild_address, {}));
    if (failed_) break;
  }
  return S_OK;
}

// A window or web view that cannot be set up ends the run. This may run inside one of the web
// view's own handlers, so the windows are only hidden here; the shell destroys them, and the
// engine's objects, as soon as the loop has ended.
void Win32WindowShell::fail(std::string description) {
  if (failed_) return;
  failed_ = true;
  outcome_.setup_error = std::move(description);
  for (Window& window : windows_) {
    if (!window.closed) window.native->hide();
  }
  PostQuitMessage(0);
}

ControllerWindowSync* Win32WindowShell::window_sync_of(const MainWindow& native) {
  Window* found = find(native);
  return found != nullptr && found->web_view ? &found->web_view->window_sync() : nullptr;
}

Win32WindowShell::Window* Win32WindowShell::find(const MainWindow& native) {
  const auto found = std::find_if(windows_.begin(), windows_.end(),
                                  [&native](const Window& each) { return each.native.get() == &native; });
  return found != windows_.end() ? &*found : nullptr;
}

void Win32WindowShell::on_window_destroyed(MainWindow& native) {
  if (Window* gone = find(native)) {
    // The web view goes with its window, while the window's handle is still valid.
    gone->closed = true;
    gone->web_view.reset();
    forget_window(module_hosts_, native.entry().label);
  }
  const bool any_left =
      std::any_of(windows_.begin(), windows_.end(), [](const Window& each) { return !each.closed; });
  if (failed_ || any_left) return;
  if (raise(RunEvent::Kind::exit_requested)) {
    raise(RunEvent::Kind::exit);
    PostQuitMessage(0);
  }
}

// Returns false when the handler prevented the exit that the event asked about.
bool Win32WindowShell::raise(RunEvent::Kind kind) {
  RunEvent event{kind};
  on_run_event_(event);
  return !event.exit_prevented;
}

}  // namespace velmora

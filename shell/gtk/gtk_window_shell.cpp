// The Linux window shell: building it, running GTK's main loop, and the windows' life on it.
#include "shell/gtk/gtk_window_shell.hpp"

#include "bridge/key/invoke_key.hpp"
#include "shell/policy/budgeted_opener.hpp"
#include "bridge/transport/page_scripts.hpp"
#include "shell/policy/second_start.hpp"
#include "shell/policy/start_address.hpp"
#include "shell/gtk/application_instance.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/data_folder.hpp"
#include "shell/gtk/engine_fault_recovery.hpp"
#include "shell/gtk/remote_debugging_lock.hpp"
#include "shell/gtk/gtk_module_hosts.hpp"
#include "shell/gtk/main_window.hpp"
#include "shell/gtk/offline_fallback.hpp"
#include "shell/policy/setup_error.hpp"
#include "shell/gtk/stream_keeper_host.hpp"
#include "shell/gtk/test_hooks.hpp"
#include "shell/gtk/web_context.hpp"
#include "shell/gtk/web_extension_folder.hpp"
#include "shell/gtk/web_view.hpp"
#include "velmora/station.hpp"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

namespace velmora {
namespace {

// The private origin and every scheme this backend answers itself.
OriginClassifier private_origin_classifier() {
  return OriginClassifier(kPrivateOriginValue);
}

// The extension's folder as the build lays it out beside the program: installed, and in the
// build tree (both set by CMake, relative to the program's folder).
constexpr std::string_view kExtensionFolders[] = {VELMORA_WEB_EXTENSION_INSTALLED,
                                                  VELMORA_WEB_EXTENSION_BUILT};

// The pages whose downloads may reach the user's browser: those that may hand addresses to the
// system themselves (the station and the private origin), in the program's first window.
HandoverGate::TrustedPage downloads_allowed_from(const CommandBridge& bridge, const AppContext& context) {
  const std::string label = context.config.app.windows.front().label;
  return [&bridge, label](std::string_view page) {
    return bridge.grants("plugin:shell|open", label, label, page);
  };
}

std::string no_display_error() {
  const char* display = g_getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    return "cannot open a display: DISPLAY is not set";
  }
  return std::string("cannot open the display ") + display;
}

}  // namespace

BuildResult build_window_shell(const AppContext& context, AppRegistrations registrations) {
  // GTK belongs to one thread for the whole run; the process's first is the only safe choice.
  if (getpid() != gettid()) {
    return std::string("the event loop must be created on the process's first thread");
  }
  lock_remote_debugging();
  if (gtk_init_check(nullptr, nullptr) == FALSE) {
    return no_display_error();
  }
  try {
    auto instance = std::make_unique<ApplicationInstance>(context.config.identifier,
                                                          context.package_info.name);
    if (!instance->is_remote()) {
      try {
        instance->lock_profile(ensure_data_folder(context.config.identifier));
      } catch (const SetupError&) {
        // Reported when the web view is set up, as any other trouble with the data folder.
      }
    }
    if (instance->another_is_running()) {
      return std::make_unique<SecondStart>(
          [running = std::shared_ptr<ApplicationInstance>(std::move(instance))] {
            return running->bring_running_one_forward();
          });
    }
    // The shell's own modules first, in their fixed order, with the opener beside them.
    GtkModuleHosts hosts = make_gtk_module_hosts();
    ModuleRegistry modules =
        register_shell_modules(context.config.identifier, context.package_info, hosts.standard, std::move(registrations.modules));
    auto handover_budget = std::make_shared<HandoverBudget>();
    put_opener_behind_budget(modules, handover_budget);
    auto bridge = std::make_unique<CommandBridge>(
        make_invoke_key(), context.permissions, private_origin_classifier(), std::move(modules),
        std::move(registrations.commands));
    return std::make_unique<GtkWindowShell>(context, std::move(bridge),
                                            std::move(registrations.run_event_handler),
                                            std::move(instance), std::move(hosts), std::move(handover_budget));
  } catch (const std::exception& failure) {
    return std::string(failure.what());
  }
}

GtkWindowShell::GtkWindowShell(const AppContext& context, std::unique_ptr<CommandBridge> bridge,
                               RunEventHandler on_run_event,
                               std::unique_ptr<ApplicationInstance> instance,
                               GtkModuleHosts module_hosts, std::shared_ptr<HandoverBudget> handover_budget)
    : context_(context),
      bridge_(std::move(bridge)),
      on_run_event_(std::move(on_run_event)),
      module_hosts_(std::move(module_hosts)),
      channel_(*bridge_),
      handovers_(HandoverGate(bridge_->modules(), downloads_allowed_from(*bridge_, context)),
                 std::move(handover_budget)),
      instance_(std::move(instance)) {
  // A later start asked for the window: restore it from the taskbar and give it the focus.
  instance_->on_activate([this] {
    for (GtkWidget* window : windows_) {
      gtk_window_deiconify(GTK_WINDOW(window));
      gtk_window_present(GTK_WINDOW(window));
    }
  });
}

GtkWindowShell::~GtkWindowShell() {
  failed_ = true;  // no run events from here on
  for (GtkWidget* window : std::vector<GtkWidget*>(windows_)) {
    gtk_widget_destroy(window);
  }
}

RunOutcome GtkWindowShell::run_impl() {
  // The idle source runs once, on the loop's first turn, and removes itself: an idle program
  // has no source left that wakes the loop.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer shell) -> gboolean {
        static_cast<GtkWindowShell*>(shell)->create_windows();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  listen_for_test_signals();
  gtk_main();
  return outcome_;
}

void GtkWindowShell::create_windows() {
  try {
    // The engine's network process starts, and looks up the station, while the window is built.
    // https://webkitgtk.org/reference/webkit2gtk/stable/method.WebContext.prefetch_dns.html
    webkit_web_context_prefetch_dns(web_context(), std::string(kStationHost).c_str());
    for (const WindowConfig& entry : context_.config.app.windows) {
      create_window_with_web_view(entry);
    }
  } catch (const std::exception& failure) {
    failed_ = true;
    outcome_.setup_error = failure.what();
    for (GtkWidget* window : std::vector<GtkWidget*>(windows_)) {
      gtk_widget_destroy(window);
    }
    gtk_main_quit();
    return;
  }
  raise(RunEvent::Kind::ready);
}

WebKitWebContext* GtkWindowShell::web_context() {
  if (!web_context_) {
    // The web processes share one bridge script. Its labels are only what pages read back as
    // metadata; the labels that decide a call are those the channel knows for the view. The
    // program has one window.
    const WindowConfig& first = context_.config.app.windows.front();
    const BridgeSettings bridge{bridge_->invoke_key(), first.label, first.label};
    web_context_ = make_web_context(ensure_data_folder(context_.config.identifier), context_.assets,
                                    web_extension_folder(kExtensionFolders, VELMORA_WEB_EXTENSION_LIBRARY),
                                    bridge_script(bridge), context_.config.identifier);
    handovers_.watch_downloads(web_context_.get());
  }
  return web_context_.get();
}

void GtkWindowShell::create_window_with_web_view(const WindowConfig& entry) {
  GtkWindow* window = create_window(entry, context_.default_window_icon);
  windows_.push_back(GTK_WIDGET(window));
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* gone, gpointer shell) {
                     static_cast<GtkWindowShell*>(shell)->on_window_destroyed(gone);
                   }),
                   this);

  const std::vector<std::string_view> module_scripts = bridge_->modules().page_scripts();
  WebKitWebView* view = create_web_view(
      web_context(), entry,
      document_start_scripts(context_.config.app.exposeGlobalApi, module_scripts),
      {entry.label, module_hosts_.drops});
  channel_.add_caller(view, {entry.label, entry.label});
  handovers_.watch_view(view);
  track_window(module_hosts_, {entry.label, window, view, entry.maximizable, entry.minimizable});
  show_offline_page_on_failure(view);
  recover_from_web_process_faults(view);
  keep_streams_playing(view);
  watch_pages_for_tests(view);
  show_window(window, entry, GTK_WIDGET(view));
  webkit_web_view_load_uri(
      view, first_address_for_tests(start_address(entry.url, kPrivateOriginValue), kPrivateOriginValue).c_str());
}

void GtkWindowShell::on_window_destroyed(GtkWidget* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
  if (failed_ || !windows_.empty()) {
    return;
  }
  if (raise(RunEvent::Kind::exit_requested)) {
    raise(RunEvent::Kind::exit);
    gtk_main_quit();
  }
}

// Returns false when the handler prevented the exit that the event asked about.
bool GtkWindowShell::raise(RunEvent::Kind kind) {
  RunEvent event{kind};
  on_run_event_(event);
  return !event.exit_prevented;
}

}  // namespace velmora

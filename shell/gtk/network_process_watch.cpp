// Noticing that the engine's network process ended: the engine starts it as a child of this
// process, so a process descriptor of it wakes the main loop when it ends.
#include "shell/gtk/network_process_watch.hpp"

#include <glib-unix.h>
#include <signal.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace velmora {
namespace {

// The name the engine gives the process, as the kernel keeps it (15 characters).
constexpr std::string_view kNetworkProcessName = "WebKitNetworkPr";

// The child of this process that is the engine's network process, or 0. The engine launches it
// directly (no sandbox wraps it), when the web context loads its first page.
pid_t find_network_process() {
  const pid_t self = getpid();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat_file(entry.path() / "stat");
    std::string stat;
    if (!std::getline(stat_file, stat)) continue;
    // "pid (comm) state ppid ...": the name may hold spaces and parentheses, so the last ")" ends it.
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    if (std::string_view(stat).substr(open + 1, close - open - 1) != kNetworkProcessName) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == self) {
      return static_cast<pid_t>(std::stoi(name));
    }
  }
  return 0;
}

// Why it ended, when the engine has not reaped it yet; a process killed by a plain signal to end
// (the system's, or a user's) was ended, any other death is a crash.
EngineFaultReason reason_of(int descriptor) {
  siginfo_t info{};
  if (waitid(P_PIDFD, static_cast<id_t>(descriptor), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
      info.si_code == CLD_KILLED && (info.si_status == SIGKILL || info.si_status == SIGTERM)) {
    return EngineFaultReason::ended;
  }
  return EngineFaultReason::crashed;
}

struct Watch {
  std::function<void(EngineFaultReason)> ended;
  int descriptor = -1;
  guint source = 0;

  void stop() {
    if (source != 0) g_source_remove(source);
    if (descriptor >= 0) close(descriptor);
    source = 0;
    descriptor = -1;
  }
  ~Watch() { stop(); }
};

constexpr const char* kWatchKey = "velmora-network-process-watch";

gboolean on_ended(gint, GIOCondition, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  const EngineFaultReason reason = reason_of(watch->descriptor);
  close(watch->descriptor);
  watch->descriptor = -1;
  watch->source = 0;  // removed by returning G_SOURCE_REMOVE
  watch->ended(reason);
  return G_SOURCE_REMOVE;
}

// Each committed page is served by a network process; when none is watched (the first page, or
// the one after a death), the current one is looked up.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  auto* watch = static_cast<Watch*>(g_object_get_data(G_OBJECT(view), kWatchKey));
  if (event != WEBKIT_LOAD_COMMITTED || watch->descriptor >= 0) return;
  const pid_t process = find_network_process();
  if (process == 0) return;
  watch->descriptor = pidfd_open(process, 0);
  if (watch->descriptor < 0) return;
  // A process descriptor becomes readable when the process ends (pidfd_open(2)).
  watch->source = g_unix_fd_add(watch->descriptor, G_IO_IN, on_ended, watch);
}

}  // namespace

void watch_network_process(WebKitWebView* view, std::function<void(EngineFaultReason)> ended) {
  auto* watch = new Watch{std::move(ended)};
  g_object_set_data_full(G_OBJECT(view), kWatchKey, watch, +[](gpointer data) { delete static_cast<Watch*>(data); });
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace velmora

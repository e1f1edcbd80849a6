// End-to-end builds only: pages reported on standard error, and a signal that stands in for the
// desktop's network monitor.
#include "shell/gtk/test_hooks.hpp"

#include "shell/gtk/glib_ptr.hpp"

#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>

namespace velmora {
namespace {

constexpr const char* kDescribePage = R"(JSON.stringify({
  href: location.href,
  text: document.body ? document.body.innerText : "",
  lang: document.documentElement.lang,
  languages: navigator.languages,
  button: (function () {
    const button = document.querySelector("button");
    if (!button) return null;
    const r = button.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  })(),
  scale: window.devicePixelRatio,
  history: history.length
}))";

void print_page(GObject* view, GAsyncResult* result, gpointer) {
  GError* failure = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &failure);
  if (value == nullptr) {
    g_error_free(failure);
    return;
  }
  const GCharPtr text(jsc_value_to_string(value));
  g_object_unref(value);
  std::fprintf(stderr, "e2e-page %s\n", text.get());
  std::fflush(stderr);
}

// With VELMORA_E2E_PHASES set, "phase NAME EPOCH_MS" for each step of the start that only the
// process itself sees, in the same form as the bare engine window of bench/ahead prints them.
void print_phase(const char* name) {
  if (g_getenv("VELMORA_E2E_PHASES") == nullptr) return;
  std::fprintf(stderr, "phase %s %.1f\n", name, static_cast<double>(g_get_real_time()) / 1000.0);
  std::fflush(stderr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) print_phase("committed");
  if (event == WEBKIT_LOAD_FINISHED) {
    print_phase("finished");
    webkit_web_view_evaluate_javascript(view, kDescribePage, -1, nullptr, nullptr, nullptr,
                                        print_page, nullptr);
  }
}

// Whether a navigation came from the user (a click) or from a script on its own (a timer).
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::fprintf(stderr, "e2e-navigation %d %s\n",
                 webkit_navigation_action_is_user_gesture(action) ? 1 : 0,
                 webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    std::fflush(stderr);
  }
  return FALSE;  // the decision is the program's own handlers' and the engine's
}

}  // namespace

void watch_pages_for_tests(WebKitWebView* view) {
  print_phase("view");
  g_signal_connect(view, "map", G_CALLBACK(+[](GtkWidget*, gpointer) { print_phase("mapped"); }), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

void listen_for_test_signals() {
  g_unix_signal_add(SIGUSR2, +[](gpointer) -> gboolean {
    g_signal_emit_by_name(g_network_monitor_get_default(), "network-changed", TRUE);
    return G_SOURCE_CONTINUE;
  }, nullptr);
}

MemoryCeiling memory_ceiling_for_tests(MemoryCeiling shipped) {
  const char* text = g_getenv("VELMORA_E2E_MEMORY_CEILING");
  unsigned limit = 0;
  double poll = 0;
  if (text == nullptr || std::sscanf(text, "%u:%lf", &limit, &poll) != 2 || limit == 0 || poll <= 0) {
    return shipped;
  }
  return {limit, poll};
}

std::string first_address_for_tests(std::string shipped, std::string_view private_origin) {
  const char* path = g_getenv("VELMORA_E2E_FIRST_PAGE");
  if (path == nullptr || !std::string_view(path).starts_with("/e2e/")) return shipped;
  return std::string(private_origin) + path;
}

}  // namespace velmora

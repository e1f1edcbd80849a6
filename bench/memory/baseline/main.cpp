// A bare GTK + WebKitGTK window on one address: the engine's own memory behaviour, none of ours.
//
// Run with only an address it is the baseline the memory benchmark compares the program with.
// The options exist to try one engine setting at a time against that baseline, and to time a
// page load for the page-cache measurement; none of them is on by default.
//
//   velmora-memory-baseline [options] URL
//     --cache-model=viewer|document|web   webkit_web_context_set_cache_model
//     --net-memory-limit=MB               memory-pressure settings of the network process
//     --net-conservative=F --net-strict=F --net-poll=S   (thresholds and poll interval for it)
//     --data-dir=DIR                      profile (data and cache) under DIR instead of the default
//     --trust-cert=FILE:HOST              accept this self-signed certificate for HOST
//     --time-load[=S]                     print the main load's time in ms on stdout and quit S
//                                         seconds later (default 0), which lets the cache settle
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct Options {
  std::string url;
  std::optional<WebKitCacheModel> cache_model;
  std::optional<unsigned> net_memory_limit_mb;
  std::optional<double> net_conservative;
  std::optional<double> net_strict;
  std::optional<double> net_poll_s;
  std::string data_dir;
  std::string trust_cert_file;
  std::string trust_cert_host;
  bool time_load = false;
  unsigned linger_s = 0;
};

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr, "velmora-memory-baseline: %s\nsee the comment at the top of main.cpp\n", why);
  std::exit(2);
}

bool take(std::string_view arg, std::string_view name, std::string& value) {
  if (!arg.starts_with(name)) return false;
  value = std::string(arg.substr(name.size()));
  return true;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string v;
    if (take(arg, "--cache-model=", v)) {
      if (v == "viewer") o.cache_model = WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER;
      else if (v == "document") o.cache_model = WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER;
      else if (v == "web") o.cache_model = WEBKIT_CACHE_MODEL_WEB_BROWSER;
      else usage("unknown cache model");
    } else if (take(arg, "--net-memory-limit=", v)) {
      o.net_memory_limit_mb = static_cast<unsigned>(std::stoul(v));
    } else if (take(arg, "--net-conservative=", v)) {
      o.net_conservative = std::stod(v);
    } else if (take(arg, "--net-strict=", v)) {
      o.net_strict = std::stod(v);
    } else if (take(arg, "--net-poll=", v)) {
      o.net_poll_s = std::stod(v);
    } else if (take(arg, "--data-dir=", v)) {
      o.data_dir = v;
    } else if (take(arg, "--trust-cert=", v)) {
      const auto colon = v.rfind(':');
      if (colon == std::string::npos) usage("--trust-cert wants FILE:HOST");
      o.trust_cert_file = v.substr(0, colon);
      o.trust_cert_host = v.substr(colon + 1);
    } else if (arg == "--time-load") {
      o.time_load = true;
    } else if (take(arg, "--time-load=", v)) {
      o.time_load = true;
      o.linger_s = static_cast<unsigned>(std::stoul(v));
    } else if (arg.starts_with("--")) {
      usage("unknown option");
    } else {
      o.url = std::string(arg);
    }
  }
  if (o.url.empty()) usage("no address given");
  return o;
}

// Memory-pressure settings are process-wide for every network process started afterwards, so
// they must be set before the first web context exists.
void apply_network_memory_pressure(const Options& o) {
  if (!o.net_memory_limit_mb && !o.net_conservative && !o.net_strict && !o.net_poll_s) return;
  WebKitMemoryPressureSettings* s = webkit_memory_pressure_settings_new();
  if (o.net_memory_limit_mb) webkit_memory_pressure_settings_set_memory_limit(s, *o.net_memory_limit_mb);
  if (o.net_conservative) webkit_memory_pressure_settings_set_conservative_threshold(s, *o.net_conservative);
  if (o.net_strict) webkit_memory_pressure_settings_set_strict_threshold(s, *o.net_strict);
  if (o.net_poll_s) webkit_memory_pressure_settings_set_poll_interval(s, *o.net_poll_s);
  webkit_website_data_manager_set_memory_pressure_settings(s);
  webkit_memory_pressure_settings_free(s);
}

WebKitWebContext* make_context(const Options& o) {
  if (o.data_dir.empty()) return webkit_web_context_get_default();
  const std::string data = o.data_dir + "/data";
  const std::string cache = o.data_dir + "/cache";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return context;
}

void trust_certificate(WebKitWebContext* context, const Options& o) {
  if (o.trust_cert_file.empty()) return;
  GError* error = nullptr;
  GTlsCertificate* cert = g_tls_certificate_new_from_file(o.trust_cert_file.c_str(), &error);
  if (!cert) {
    std::fprintf(stderr, "velmora-memory-baseline: %s\n", error->message);
    std::exit(2);
  }
  webkit_web_context_allow_tls_certificate_for_host(context, cert, o.trust_cert_host.c_str());
  g_object_unref(cert);
}

struct LoadTimer {
  std::chrono::steady_clock::time_point started;
  bool active = false;
  unsigned linger_s = 0;
};

gboolean quit_now(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* timer = static_cast<LoadTimer*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    timer->started = std::chrono::steady_clock::now();
  } else if (event == WEBKIT_LOAD_FINISHED && timer->active) {
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - timer->started);
    std::printf("%.1f\n", ms.count());
    std::fflush(stdout);
    timer->active = false;
    g_timeout_add_seconds(timer->linger_s, quit_now, nullptr);
  }
}

// The window shows the page's title, as any browser window would; the stream page puts the
// player's current time there, which tells a soak run that the stream really plays.
void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer window) {
  const gchar* title = webkit_web_view_get_title(view);
  gtk_window_set_title(GTK_WINDOW(window), title ? title : "");
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  std::fprintf(stderr, "velmora-memory-baseline: load of %s failed: %s\n", uri, error->message);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const Options options = parse(argc, argv);

  apply_network_memory_pressure(options);
  WebKitWebContext* context = make_context(options);
  if (options.cache_model) webkit_web_context_set_cache_model(context, *options.cache_model);
  trust_certificate(context, options);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1024, 700);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  LoadTimer timer;
  timer.active = options.time_load;
  timer.linger_s = options.linger_s;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &timer);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title_changed), window);

  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), options.url.c_str());
  gtk_main();
  return 0;
}

// The engine alone: a bare GTK window and web view doing what the program does at its least, so the
// program's figures can be read as a ratio to it. It serves the program's start page, script and
// stylesheet as plain files from a custom scheme (the start page then sends the view to the
// station), and answers one script message ("bench") the way the program answers "greet", through
// the engine's own reply channel.
//
//   velmora-bench-baseline STATION_URL CERT_PEM FRONTEND_DIR
//
// CERT_PEM is trusted for the station's host (the benchmark's throwaway certificate); FRONTEND_DIR
// holds index.html, with the station's address still a placeholder, and assets/.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

// Path -> (bytes, content type), read once before the window opens.
std::map<std::string, std::pair<std::string, const char*>> g_files;

std::string read_file(const std::string& path) {
  gchar* bytes = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(path.c_str(), &bytes, &length, &error)) {
    g_printerr("baseline: %s\n", error->message);
    std::exit(2);
  }
  std::string text(bytes, length);
  g_free(bytes);
  return text;
}

void load_front_end(const std::string& folder, const std::string& station) {
  std::string page = read_file(folder + "/index.html");
  const std::string placeholder = "@VELMORA_STATION_URL@";
  const auto at = page.find(placeholder);
  if (at == std::string::npos) {
    g_printerr("baseline: %s/index.html names no station placeholder\n", folder.c_str());
    std::exit(2);
  }
  page.replace(at, placeholder.size(), station);
  g_files["/"] = {page, "text/html"};
  GDir* assets = g_dir_open((folder + "/assets").c_str(), 0, nullptr);
  if (assets == nullptr) {
    g_printerr("baseline: no assets folder in %s\n", folder.c_str());
    std::exit(2);
  }
  while (const char* name = g_dir_read_name(assets)) {
    const std::string file(name);
    const char* type = g_str_has_suffix(name, ".js") ? "text/javascript" : "text/css";
    g_files["/assets/" + file] = {read_file(folder + "/assets/" + file), type};
  }
  g_dir_close(assets);
}

void serve_front_end(WebKitURISchemeRequest* request, gpointer) {
  const auto found = g_files.find(webkit_uri_scheme_request_get_path(request));
  const auto& [bytes, type] = found != g_files.end() ? found->second : g_files.at("/");
  GInputStream* body = g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
  webkit_uri_scheme_request_finish(request, body, static_cast<gint64>(bytes.size()), type);
  g_object_unref(body);
}

// The greeting, built as the program builds it, so both sides do the same work per message.
void answer_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  std::string greeting = "Hello, ";
  if (jsc_value_is_object(message)) {
    JSCValue* name = jsc_value_object_get_property(message, "name");
    if (jsc_value_is_string(name)) {
      char* text = jsc_value_to_string(name);
      greeting += text;
      g_free(text);
    }
    g_object_unref(name);
  }
  greeting += "! You've been greeted from C++!";
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(message), greeting.c_str());
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 101;
  if (argc < 4) {
    g_printerr("usage: %s STATION_URL CERT_PEM FRONTEND_DIR\n", argv[0]);
    return 2;
  }
  load_front_end(argv[3], argv[1]);

  // A persistent profile under the user's data folder, as the program keeps one.
  char* data_dir = g_build_filename(g_get_user_data_dir(), "velmora-bench-baseline", nullptr);
  char* cache_dir = g_build_filename(g_get_user_cache_dir(), "velmora-bench-baseline", nullptr);
  g_mkdir_with_parents(data_dir, 0700);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir,
                                                                   "base-cache-directory", cache_dir, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  webkit_web_context_register_uri_scheme(context, "bench", serve_front_end, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bench");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bench");

  GError* error = nullptr;
  GTlsCertificate* cert = g_tls_certificate_new_from_file(argv[2], &error);
  if (!cert) {
    g_printerr("baseline: %s\n", error->message);
    return 101;
  }
  GUri* station = g_uri_parse(argv[1], G_URI_FLAGS_NONE, nullptr);
  webkit_web_context_allow_tls_certificate_for_host(context, cert, g_uri_get_host(station));
  g_uri_unref(station);
  g_object_unref(cert);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(answer_message), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "baseline");
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  // Media may start without a click, as on the station's site in the program.
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "website-policies", policies, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://localhost/");

  gtk_window_maximize(GTK_WINDOW(window));
  gtk_widget_show_all(window);
  gtk_main();

  g_free(data_dir);
  g_free(cache_dir);
  g_object_unref(data);
  return 0;
}

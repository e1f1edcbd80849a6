// Creating a web view: settings, website policies and the user scripts of every top-level document.
#include "shell/gtk/web_view.hpp"

#include "shell/gtk/browser_key_handling.hpp"
#include "shell/gtk/file_drop_guard.hpp"
#include "shell/gtk/glib_ptr.hpp"

#include <utility>

namespace velmora {
namespace {

GObjectPtr<WebKitUserContentManager> content_with(const std::vector<std::string>& scripts) {
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  for (const std::string& source : scripts) {
    // Top frame only: the global API object and the modules' scripts serve the top document.
    // The bridge itself reaches every frame through the web process extension, which knows each
    // frame's origin (shell/gtk/web_extension/call_transport.cpp).
    WebKitUserScript* script = webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), script);
    webkit_user_script_unref(script);
  }
  return content;
}

GObjectPtr<WebKitSettings> settings_for(const WindowConfig& window) {
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  // Sound is the point of the program: a stream on the station's page starts without a click.
  webkit_settings_set_media_playback_requires_user_gesture(settings.get(), FALSE);
  // A script's window.open without a click then reaches the "create" signal, where the hand-over
  // rule refuses it with its line on standard error, instead of the engine dropping it unheard.
  // Nothing more opens: "create" never returns a view.
  // https://webkitgtk.org/reference/webkit2gtk/stable/property.Settings.javascript-can-open-windows-automatically.html
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);
  if (window.userAgent) {
    webkit_settings_set_user_agent(settings.get(), window.userAgent->c_str());
  }
  return settings;
}

}  // namespace

WebKitWebView* create_web_view(WebKitWebContext* context, const WindowConfig& window,
                               const std::vector<std::string>& document_start_scripts,
                               DropReporting drops) {
  const GObjectPtr<WebKitUserContentManager> content = content_with(document_start_scripts);
  const GObjectPtr<WebKitSettings> settings = settings_for(window);
  const GObjectPtr<WebKitWebsitePolicies> policies(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));

  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content.get(),
      "settings", settings.get(), "website-policies", policies.get(), "is-ephemeral",
      window.incognito ? TRUE : FALSE, nullptr));

  handle_browser_keys(view);
  if (window.dragDropEnabled) {
    take_address_drops(view, std::move(drops.window_label), std::move(drops.events));
  }
  return view;
}

}  // namespace velmora

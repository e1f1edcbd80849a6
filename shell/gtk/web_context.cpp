// Creating the engine context: profile folders, cookie storage, our scheme and our extension.
#include "shell/gtk/web_context.hpp"

#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/call_message.hpp"
#include "shell/gtk/station_trust.hpp"
#include "shell/policy/listener_language.hpp"
#include "shell/gtk/test_hooks.hpp"
#include "modules/event/deliver_event_js.hpp"
#include "shell/system_languages.hpp"

#include <memory>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Pages of the scheme are secure contexts, like the station's https pages.
// https://webkitgtk.org/reference/webkit2gtk/stable/class.SecurityManager.html
void register_scheme(WebKitWebContext* context, std::string_view name,
                     WebKitURISchemeRequestCallback handler, gpointer data) {
  const std::string scheme(name);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // Only the program and the scheme's own pages may show its pages: another site can neither
  // frame one nor send the window or a frame to one (with its own words in the offline page's
  // address, say). The engine checks every load a document starts, navigations included.
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), handler, data, nullptr);
}

// The web processes' memory ceiling. A listening day keeps the station's web process well below
// it (see bench/README.md, "The web process's memory ceiling"); a page that leaks is ended by the
// engine when it crosses it, and the window loads it again (engine_fault_recovery.cpp), instead of
// the page taking the machine. Halfway there the engine starts to release what it can.
// https://webkitgtk.org/reference/webkit2gtk/stable/struct.MemoryPressureSettings.html
constexpr guint kWebProcessMemoryLimitMiB = 1024;

struct MemoryPressureSettingsFree {
  void operator()(WebKitMemoryPressureSettings* settings) const noexcept {
    webkit_memory_pressure_settings_free(settings);
  }
};

std::unique_ptr<WebKitMemoryPressureSettings, MemoryPressureSettingsFree> web_process_ceiling() {
  std::unique_ptr<WebKitMemoryPressureSettings, MemoryPressureSettingsFree> settings(
      webkit_memory_pressure_settings_new());
  const MemoryCeiling ceiling = memory_ceiling_for_tests({kWebProcessMemoryLimitMiB, 30});
  webkit_memory_pressure_settings_set_memory_limit(settings.get(), ceiling.limit_mib);
  // Fractions of the limit: the engine releases caches from a third on, everything it can from
  // half on, and ends the process at the limit itself.
  webkit_memory_pressure_settings_set_conservative_threshold(settings.get(), 0.33);
  webkit_memory_pressure_settings_set_strict_threshold(settings.get(), 0.5);
  webkit_memory_pressure_settings_set_kill_threshold(settings.get(), 1.0);
  webkit_memory_pressure_settings_set_poll_interval(settings.get(), ceiling.poll_seconds);
  return settings;
}

// Sites are asked for the listener's languages (Accept-Language, navigator.languages), from the
// same system list the program's own pages speak from, so a station with a site in each language
// serves the listener's.
// https://webkitgtk.org/reference/webkit2gtk/stable/method.WebContext.set_preferred_languages.html
void ask_sites_in_listeners_languages(WebKitWebContext* context) {
  const std::vector<std::string> tags = web_languages(system_languages());
  std::vector<const gchar*> list;
  for (const std::string& tag : tags) list.push_back(tag.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
}

}  // namespace

GObjectPtr<WebKitWebContext> make_web_context(const std::string& data_folder,
                                              const AssetStore& store,
                                              const std::string& extension_folder,
                                              const std::string& bridge_script,
                                              const std::string& desktop_entry) {
  const GCharPtr cache_folder(g_build_filename(data_folder.c_str(), "cache", nullptr));
  const GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", data_folder.c_str(), "base-cache-directory", cache_folder.get(),
      nullptr));

  // Without a storage file the engine keeps cookies in memory only.
  const GCharPtr cookie_file(g_build_filename(data_folder.c_str(), "cookies.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(data.get()), cookie_file.get(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  GObjectPtr<WebKitWebContext> context(WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(),
                   "memory-pressure-settings", web_process_ceiling().get(), nullptr)));
  // The network process copies every response it may store in the disk cache into memory until
  // the load ends, or until the copy outgrows an eighth of the cache's capacity. The station's
  // stream never ends: under the default model (1 GiB on a roomy disk) the copy grows to 128 MiB,
  // two hours of a 128 kbit/s station. This model caps it at about 9 MiB, dropped within minutes,
  // and keeps a 75 MB disk cache for the station's pages; "document viewer" would stop the growth
  // outright but turns every cache off. See bench/README.md, "Memory over a listening day".
  // https://webkitgtk.org/reference/webkit2gtk/stable/method.WebContext.set_cache_model.html
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  register_scheme(context.get(), kPrivateScheme, answer_private_origin_request,
                  const_cast<AssetStore*>(&store));
  // Set before the first web view exists, so every web process starts with them.
  webkit_web_context_set_web_extensions_directory(context.get(), extension_folder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context.get(), g_variant_new(kExtensionDataType, bridge_script.c_str(), desktop_entry.c_str(),
                                  std::string(embedded::deliver_event_js).c_str()));
  trust_station_certificate(context.get());
  ask_sites_in_listeners_languages(context.get());
  return context;
}

}  // namespace velmora

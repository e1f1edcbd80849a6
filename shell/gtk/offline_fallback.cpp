// The offline page in place of the engine's error, for navigations of the window that fail.
#include "shell/gtk/offline_fallback.hpp"

#include "shell/policy/offline_site.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/committed_page.hpp"
#include "shell/policy/listener_language.hpp"
#include "shell/system_languages.hpp"
#include "velmora/station.hpp"

#include <gio/gio.h>

#include <string>

namespace velmora {
namespace {

// https://webkitgtk.org/reference/webkit2gtk/stable/signal.WebView.load-failed.html
// The engine passes the network library's own error domains through (resolver, I/O, TLS), and
// its own domains for a navigation it stopped itself.
LoadFailureCause cause_of(const GError* error) {
  if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED) {
    return LoadFailureCause::cancelled;
  }
  if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR) {
    return LoadFailureCause::cancelled;
  }
  if (error->domain == G_RESOLVER_ERROR) {
    return LoadFailureCause::name_not_resolved;
  }
  if (error->domain == G_TLS_ERROR && error->code == G_TLS_ERROR_BAD_CERTIFICATE) {
    return LoadFailureCause::certificate_refused;
  }
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CANCELLED:
        return LoadFailureCause::cancelled;
      case G_IO_ERROR_CONNECTION_REFUSED:
        return LoadFailureCause::connection_refused;
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_TIMED_OUT:
        return LoadFailureCause::network_unreachable;
      case G_IO_ERROR_CONNECTION_CLOSED:  // the same code as a broken pipe
      case G_IO_ERROR_NOT_CONNECTED:
        return LoadFailureCause::connection_lost;
      default:
        break;
    }
  }
  return LoadFailureCause::other;
}

void run_in_page(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool show_offline_page(WebKitWebView* view, const LoadFailure& failure) {
  const bool network_available =
      g_network_monitor_get_network_available(g_network_monitor_get_default()) != FALSE;
  const std::optional<OfflineReason> reason = offline_reason(failure, network_available);
  if (!reason) {
    return false;
  }
  const std::string current = committed_page(view);
  const std::string address = offline_page_address_for_site(
      kPrivateOriginValue, kStationUrl, *reason, failure,
      next_offline_attempt(current, kPrivateOriginValue), listener_language(system_languages()));
  // Over the start page or an earlier offline page the offline page takes their place, so
  // failing again and again never grows the history; over a page of the station it is a new
  // entry, which the retry then replaces with the page that failed.
  if (is_private_page(current, kPrivateOriginValue)) {
    run_in_page(view, replace_location_script(address));
  } else {
    webkit_web_view_load_uri(view, address.c_str());
  }
  return true;
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* failing_uri, GError* error,
                        gpointer) {
  return show_offline_page(view, {cause_of(error), failing_uri, error->message}) ? TRUE : FALSE;
}

// Handled here, the engine does not go on to "load-failed"; the certificate is never allowed.
// https://webkitgtk.org/reference/webkit2gtk/stable/signal.WebView.load-failed-with-tls-errors.html
gboolean on_tls_errors(WebKitWebView* view, gchar* failing_uri, GTlsCertificate*,
                       GTlsCertificateFlags errors, gpointer) {
  std::string detail = "The certificate was refused:";
  const struct {
    GTlsCertificateFlags flag;
    const char* text;
  } kFlags[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, " not signed by a trusted authority"},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, " issued for another site"},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, " not valid yet"},
      {G_TLS_CERTIFICATE_EXPIRED, " expired"},
      {G_TLS_CERTIFICATE_REVOKED, " revoked"},
      {G_TLS_CERTIFICATE_INSECURE, " insecure"},
  };
  const char* separator = "";
  for (const auto& flag : kFlags) {
    if ((errors & flag.flag) != 0) {
      detail.append(separator).append(flag.text);
      separator = ",";
    }
  }
  if (*separator == '\0') {
    detail.append(" not valid");
  }
  detail += '.';
  return show_offline_page(view, {LoadFailureCause::certificate_refused, failing_uri, detail})
             ? TRUE
             : FALSE;
}

// https://docs.gtk.org/gio/signal.NetworkMonitor.network-changed.html
void on_network_changed(GNetworkMonitor*, gboolean available, gpointer view) {
  auto* web_view = WEBKIT_WEB_VIEW(view);
  if (available != FALSE && is_private_page(committed_page(web_view), kPrivateOriginValue)) {
    run_in_page(web_view, std::string(network_back_script()));
  }
}

}  // namespace

void show_offline_page_on_failure(WebKitWebView* view) {
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), nullptr);
  // Tied to the view: the monitor lives for the process, the handler goes with the view.
  g_signal_connect_object(g_network_monitor_get_default(), "network-changed",
                          G_CALLBACK(on_network_changed), view, G_CONNECT_DEFAULT);
}

}  // namespace velmora

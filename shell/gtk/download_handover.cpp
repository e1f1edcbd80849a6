// Cancels the engine's downloads and hands web addresses among them to the default handler.
#include "shell/gtk/download_handover.hpp"

#include "bridge/opener/address_screen.hpp"

#include <string>
#include <string_view>

namespace velmora {
namespace {

bool is_web_address(std::string_view address) {
  return (address.starts_with("http://") || address.starts_with("https://")) && passes_address_screen(address);
}

void on_download_started(WebKitWebContext* /*context*/, WebKitDownload* download, gpointer data) {
  // Before the response arrives, so no destination is ever chosen and no file is created.
  // https://webkitgtk.org/reference/webkit2gtk/stable/method.Download.cancel.html
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  const std::string address = uri != nullptr ? uri : "";
  webkit_download_cancel(download);
  if (is_web_address(address)) {
    // Nothing to tell the page: a failure to open leaves things as a cancelled download would.
    (void)(*static_cast<const SystemOpener*>(data))(OpenRequest{address, std::nullopt, ""});
  }
}

}  // namespace

void hand_downloads_to_browser(WebKitWebContext* context, SystemOpener opener) {
  g_signal_connect_data(context, "download-started", G_CALLBACK(on_download_started),
                        new SystemOpener(std::move(opener)),
                        +[](gpointer data, GClosure* /*closure*/) { delete static_cast<SystemOpener*>(data); },
                        GConnectFlags{});
}

}  // namespace velmora

// Cancels the engine's downloads and hands web addresses among them to the default handler.
#include "shell/gtk/download_handover.hpp"

#include "bridge/opener/address_screen.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmora {
namespace {

// The screened form of a web address; nothing for any other.
std::optional<std::string> web_address(std::string_view address) {
  if (!address.starts_with("http://") && !address.starts_with("https://")) return std::nullopt;
  return screened_address(address);
}

void on_download_started(WebKitWebContext* /*context*/, WebKitDownload* download, gpointer data) {
  // Before the response arrives, so no destination is ever chosen and no file is created.
  // https://webkitgtk.org/reference/webkit2gtk/stable/method.Download.cancel.html
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  const std::string address = uri != nullptr ? uri : "";
  webkit_download_cancel(download);
  if (std::optional<std::string> screened = web_address(address)) {
    // Nothing to tell the page: a failure to open leaves things as a cancelled download would.
    (void)(*static_cast<const SystemOpener*>(data))(OpenRequest{std::move(*screened), std::nullopt, ""});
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

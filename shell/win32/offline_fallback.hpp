// The offline page in place of the engine's error, for navigations of the window that fail.
#pragma once

#include "shell/common/offline_page.hpp"
#include "shell/win32/network_watch.hpp"
#include "shell/win32/program_navigation.hpp"

#include "WebView2.h"

#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

// From its subscription on, a navigation of the view that fails for want of a network, a server
// or a trusted certificate shows the offline page of the private origin. An answer of the
// server, even an error page, is shown as it is. When the system reports the network back, a
// page of the private origin in the view hears of it, and the offline page decides whether to
// try again.
class OfflineFallback {
 public:
  // The offline page is shown through `navigate`.
  OfflineFallback(ICoreWebView2* view, ProgramNavigation navigate);
  OfflineFallback(const OfflineFallback&) = delete;
  OfflineFallback& operator=(const OfflineFallback&) = delete;
  ~OfflineFallback();

  // The engine's code when it refuses one of the handlers.
  HRESULT subscribe();

  // The engine turned the navigation under way into a download: its failure that follows is no
  // lost connection. Returns whether the download may be handed over: never when the navigation
  // started on a page of ours (the offline page's retry), only a page of the station's may.
  [[nodiscard]] bool download_starting();

 private:
  // The navigation under way: the engine names the address only when it starts, and the page
  // on screen when it started is the one a failure replaces.
  struct Navigation {
    std::uint64_t id = 0;
    std::string address;
    std::string page_when_started;
    bool under_way = false;
    // Cancelled by the program or turned into a download: its failure is the program's doing.
    bool ours = false;
  };

  HRESULT on_starting(ICoreWebView2NavigationStartingEventArgs* args);
  HRESULT on_completed(ICoreWebView2NavigationCompletedEventArgs* args);
  void show_offline_page(const std::string& failed_address, LoadFailureCause cause, const std::string& detail,
                         const std::string& current);
  void on_network_back();
  [[nodiscard]] std::string current_page() const;

  Microsoft::WRL::ComPtr<ICoreWebView2> view_;
  ProgramNavigation navigate_;
  Navigation navigation_;
  std::unique_ptr<NetworkWatch> network_;
  // The engine's handlers hold this weakly and do nothing once the fallback is gone.
  std::shared_ptr<OfflineFallback*> self_ = std::make_shared<OfflineFallback*>(this);
};

}  // namespace velmora

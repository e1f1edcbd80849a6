// The offline page in place of the engine's error, for navigations of the window that fail, and
// which of them were downloads instead.
#pragma once

#include "shell/policy/offline_page.hpp"
#include "shell/win32/system_wake_watch.hpp"
#include "shell/win32/program_navigation.hpp"

#include "WebView2.h"

#include <wrl/client.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace velmora {

// Where a download came from, as far as the engine's events tell.
struct DownloadSource {
  // A navigation of the top document turned into it; otherwise no navigation was announced (a
  // link's download attribute, "Save link as") or a frame's was.
  bool from_navigation = false;
  // That navigation's IsUserInitiated: a click or a key, not a script alone.
  bool by_user = false;
  // The offline page's own retry turned into it: it is no page to go back to, so the window goes
  // to the station instead, and nothing is handed over.
  bool retry_of_ours = false;
};

// From its subscription on, a navigation of the view that fails for want of a network, a server
// or a trusted certificate shows the offline page of the private origin. An answer of the
// server, even an error page, is shown as it is. When the system reports the network back, a
// page of the private origin in the view hears of it, and the offline page decides whether to
// try again.
//
// The engine does not order a download's DownloadStarting with the failure (CONNECTION_ABORTED,
// no HTTP status) that ends the navigation it came from, and its users report the failure first.
// A failure is therefore judged at once only when the engine committed its error page for it;
// one without a page waits kDownloadGrace for the download that may still come. The judgement
// itself is the portable one (shell/policy/failed_navigation.hpp); this class reads its facts.
class OfflineFallback {
 public:
  static constexpr std::chrono::milliseconds kDownloadGrace{2000};
  // How long an address that turned into a download is no failure to show: long enough for the
  // failure of the navigation it came from, never so long that a later outage there goes unseen.
  static constexpr std::chrono::milliseconds kDownloadRemembered{5000};

  // The offline page, and the station after a retry that downloads, are shown through `navigate`.
  OfflineFallback(ICoreWebView2* view, ProgramNavigation navigate);
  OfflineFallback(const OfflineFallback&) = delete;
  OfflineFallback& operator=(const OfflineFallback&) = delete;
  ~OfflineFallback();

  // The engine's code when it refuses one of the handlers.
  HRESULT subscribe();

  // The engine starts a download of `address`: pairs it with the navigation of the top document
  // that asked for that address (or any address, when one of the program's own pages started
  // it: they download nothing themselves) and has not ended, or ended within the grace, and was
  // not paired before. A gesture serves one download only.
  [[nodiscard]] DownloadSource download_starting(const std::string& address);

 private:
  // A navigation of the top document: the engine names the address only when it starts, and the
  // page on screen when it started is the one a failure replaces.
  struct Navigation {
    std::uint64_t id = 0;
    std::string address;
    std::string page_when_started;
    bool by_user = false;
    bool under_way = false;
    // NavigationStarting announced it; a history step may come with ContentLoading alone.
    bool announced = false;
    // The engine committed its own error page for it: a failure, no download.
    bool error_page = false;
    // A document of the server's was committed for it: whatever the end says, the listener sees a page.
    bool committed_document = false;
    // Cancelled by the program or turned into a download: its failure is the program's doing.
    bool ours = false;
    // It ended as aborted, the status window.stop() gives.
    bool stopped = false;
  };
  // A failure waiting for the grace to pass.
  struct HeldFailure {
    std::uint64_t id = 0;
    LoadFailureCause cause;
    std::string detail;
    std::uint64_t serial = 0;
  };
  struct RememberedDownload {
    std::string address;
    std::chrono::steady_clock::time_point at;
  };
  static constexpr std::size_t kRecentNavigations = 16;

  HRESULT on_starting(ICoreWebView2NavigationStartingEventArgs* args);
  HRESULT on_content_loading(ICoreWebView2ContentLoadingEventArgs* args);
  HRESULT on_completed(ICoreWebView2NavigationCompletedEventArgs* args);
  void judge(std::uint64_t id, LoadFailureCause cause, const std::string& detail, bool grace_passed);
  void judge_held(std::uint64_t serial);
  void own_page_downloaded(const Navigation& paired, const std::string& address);
  void show_offline_page(OfflineReason reason, const Navigation& failed, const LoadFailure& failure);
  void on_network_back();
  [[nodiscard]] std::string current_page() const;
  // The navigation `id` as the events told it, or a new entry for one the engine did not announce.
  Navigation* find(std::uint64_t id);
  Navigation& remember(Navigation navigation);
  [[nodiscard]] bool superseded(std::uint64_t id) const;
  [[nodiscard]] bool recently_downloaded(const std::string& address) const;

  Microsoft::WRL::ComPtr<ICoreWebView2> view_;
  ProgramNavigation navigate_;
  // The latest last.
  std::deque<Navigation> navigations_;
  std::optional<HeldFailure> held_;
  std::uint64_t held_serial_ = 0;
  std::deque<RememberedDownload> downloads_;
  // Since the last page of the web that loaded, a file in place of the station sent the window
  // to the station once more: it does not again.
  bool station_tried_again_ = false;
  std::unique_ptr<SystemWakeWatch> network_;
  // The engine's handlers hold this weakly and do nothing once the fallback is gone.
  std::shared_ptr<OfflineFallback*> self_ = std::make_shared<OfflineFallback*>(this);
};

}  // namespace velmora

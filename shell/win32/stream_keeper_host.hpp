// The stream keeper on WebView2: the keeper's reports from the station's document arrive as keyed
// web messages, and the host answers them when its clock, the network or a wake-up says so.
#pragma once

#include "bridge/transport/document_deliveries.hpp"
#include "keeper/keeper_desk.hpp"
#include "keeper/system_wake.hpp"
#include "shell/win32/system_wake_watch.hpp"

#include "WebView2.h"

#include <wrl/client.h>

#include <cstdint>
#include <optional>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The keeper for the station at `station_url`, for every frame of the station's origin, with the
// Windows transport carrying `keeper_key`; empty when the station has no origin to keep.
[[nodiscard]] std::string stream_keeper_page_script(std::string_view station_url, std::string_view keeper_key);

// The keeper's transport on WebView2: reports in from the page and its frames, answers back to the
// document that asked; the keeper desk decides everything between.
class StreamKeeperHost {
 public:
  // `keeper_key` is the one the keeper's transport carries. `documents` follows the view's
  // top-level documents, so that an answer reaches the document that asked, or none once it is
  // gone.
  StreamKeeperHost(std::string keeper_key, std::shared_ptr<DocumentDeliveries> documents);
  StreamKeeperHost(const StreamKeeperHost&) = delete;
  StreamKeeperHost& operator=(const StreamKeeperHost&) = delete;
  ~StreamKeeperHost();

  // Listens to the messages of `view`'s top-level document and its frames, and to the network;
  // the engine's code when it refuses a handler.
  HRESULT subscribe(ICoreWebView2* view);

  // The system woke, or the network came back: waiting keepers try at once.
  void woke(SystemWake wake);

 private:
  // Posts an answer to the document that asked, if it is still there.
  using Post = std::function<void(const std::wstring& json)>;
  // A frame of the page, and which of its documents it shows.
  struct KeptFrame {
    Microsoft::WRL::ComPtr<ICoreWebView2Frame2> frame;  // null once the frame is destroyed
    KeeperDocument document = 0;
  };

  HRESULT on_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT on_frame_created(ICoreWebView2FrameCreatedEventArgs* args);
  // Hands a keyed report to the desk, with the way back to the document that sent it.
  void take(ICoreWebView2WebMessageReceivedEventArgs* args, const KeeperDocument& document, Post post);
  void arm_timer(std::optional<KeeperDesk::Clock::time_point> when);

  std::string keeper_key_;
  std::shared_ptr<DocumentDeliveries> documents_;
  Microsoft::WRL::ComPtr<ICoreWebView2> view_;
  std::unique_ptr<SystemWakeWatch> network_;
  bool network_available_ = true;
  std::mt19937 random_{std::random_device{}()};
  KeeperDesk desk_;
  // Frames' documents, counted by the host; the top-level ones by DocumentDeliveries.
  std::uint64_t frame_documents_ = 0;
  // Only the latest armed timer acts: a posted timer cannot be taken back.
  std::uint64_t timer_generation_ = 0;
  // The engine's handlers and the timers hold this weakly and do nothing once the host is gone.
  std::shared_ptr<StreamKeeperHost*> self_ = std::make_shared<StreamKeeperHost*>(this);
};

}  // namespace velmora

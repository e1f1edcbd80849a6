// The stream keeper on WebView2: the keeper's reports from the station's document arrive as keyed
// web messages, and the host answers them when its clock, the network or a wake-up says so.
#pragma once

#include "bridge/transport/document_deliveries.hpp"
#include "keeper/keeper_message.hpp"
#include "keeper/stream_retry_schedule.hpp"
#include "keeper/system_wake.hpp"
#include "shell/win32/system_wake_watch.hpp"

#include "WebView2.h"

#include <wrl/client.h>

#include <cstdint>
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

class StreamKeeperHost {
 public:
  // The keeper's held answers are this many at most: a page can post at will, and the keeper
  // itself holds one wait and one stall check at a time in each document.
  static constexpr std::size_t kMostWaits = 32;
  static constexpr std::size_t kMostStallChecks = 32;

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
  struct Wait {
    Post post;
    std::int64_t reply = 0;
  };
  // A frame of the page, and which of its documents it shows: a count of its commits.
  struct KeptFrame {
    Microsoft::WRL::ComPtr<ICoreWebView2Frame2> frame;  // null once the frame is destroyed
    std::uint64_t document = 0;
  };

  HRESULT on_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT on_frame_created(ICoreWebView2FrameCreatedEventArgs* args);
  void take(const KeeperMessage& message, std::int64_t reply, const Post& post);
  static void answer(const Post& post, std::int64_t reply, bool ok);
  void answer_waits();
  void arm_timer();
  void on_timer(std::uint64_t generation);
  double jitter();

  std::string keeper_key_;
  std::shared_ptr<DocumentDeliveries> documents_;
  Microsoft::WRL::ComPtr<ICoreWebView2> view_;
  std::unique_ptr<NetworkWatch> network_;
  bool network_available_ = true;
  StreamRetrySchedule schedule_;
  KeeperLogBudget log_budget_;
  std::vector<Wait> waits_;
  std::size_t stall_checks_ = 0;
  // Only the latest armed timer acts: a posted timer cannot be taken back.
  std::uint64_t timer_generation_ = 0;
  std::mt19937 random_{std::random_device{}()};
  // The engine's handlers and the timers hold this weakly and do nothing once the host is gone.
  std::shared_ptr<StreamKeeperHost*> self_ = std::make_shared<StreamKeeperHost*>(this);
};

}  // namespace velmora

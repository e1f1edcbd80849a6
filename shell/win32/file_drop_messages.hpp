// Files dropped on a web view, as its drop script (file_drop.js) reports them: where the drag is,
// and at the drop the files themselves, whose paths the engine alone gives.
#pragma once

#include "modules/event/file_drop_events.hpp"

#include "WebView2.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The drop script with the run's key in place: the host acts only on reports that carry it, so no
// page can fake a drop (and learn the path of a file it had the listener pick).
[[nodiscard]] std::string file_drop_script(std::string_view invoke_key);

class FileDropMessages {
 public:
  // `invoke_key` is the run's key, which every report of the drop script carries at its start.
  FileDropMessages(std::shared_ptr<FileDropEvents> events, std::string window_label, std::string invoke_key);
  FileDropMessages(const FileDropMessages&) = delete;
  FileDropMessages& operator=(const FileDropMessages&) = delete;
  ~FileDropMessages();

  // Listens to the messages of `view`'s top-level document; the engine's code when it refuses.
  HRESULT subscribe(ICoreWebView2* view);

  // More files than this in one drop are not read past it.
  static constexpr std::size_t kMostFiles = 1024;

 private:
  HRESULT on_message(ICoreWebView2WebMessageReceivedEventArgs* args);

  std::shared_ptr<FileDropEvents> events_;
  std::string window_label_;
  std::string invoke_key_;
  // The document a drag entered, from its enter report until it leaves or drops. The drop script
  // reports only the engine's own (trusted) drag events.
  std::optional<std::string> drag_from_;
  // The engine's handler holds this weakly and does nothing once the messages' reader is gone.
  std::shared_ptr<FileDropMessages*> self_ = std::make_shared<FileDropMessages*>(this);
};

}  // namespace velmora

// Files dropped on a web view, as its drop script (file_drop.js) reports them: where the drag is,
// and at the drop the files themselves, whose paths the engine alone gives.
#pragma once

#include "shell/modules/event/file_drop_events.hpp"

#include "WebView2.h"

#include <cstddef>
#include <memory>
#include <string>

namespace velmora {

class FileDropMessages {
 public:
  FileDropMessages(std::shared_ptr<FileDropEvents> events, std::string window_label);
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
  // The engine's handler holds this weakly and does nothing once the messages' reader is gone.
  std::shared_ptr<FileDropMessages*> self_ = std::make_shared<FileDropMessages*>(this);
};

}  // namespace velmora

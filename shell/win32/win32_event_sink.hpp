// The event module's sink on WebView2: runs the page's dispatcher with the event as a value.
#pragma once

#include "modules/event/event_sink.hpp"
#include "shell/win32/win32_window_list.hpp"

#include <memory>

namespace velmora {

class Win32EventSink final : public EventSink {
 public:
  explicit Win32EventSink(std::shared_ptr<const Win32WindowList> windows) : windows_(std::move(windows)) {}

  void deliver(std::string_view webview_label, std::string_view message) override;

 private:
  std::shared_ptr<const Win32WindowList> windows_;
};

}  // namespace velmora

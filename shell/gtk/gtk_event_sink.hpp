// The event module's sink on WebKitGTK: calls a document's dispatcher with the event as an argument.
#pragma once

#include "shell/gtk/gtk_window_list.hpp"
#include "modules/event/event_sink.hpp"

#include <functional>
#include <memory>

namespace velmora {

class GtkEventSink final : public EventSink {
 public:
  explicit GtkEventSink(std::shared_ptr<const GtkWindowList> windows) : windows_(std::move(windows)) {}

  void deliver(std::string_view webview_label, std::string_view message) override;
  // Through the web process extension, which hands the event to that document alone.
  void deliver_to(const DocumentId& document, std::string_view message) override;
  void deliver_counted(const DocumentId& document, std::string_view message,
                       std::function<void()> delivered) override;

 private:
  std::shared_ptr<const GtkWindowList> windows_;
};

}  // namespace velmora

// What the "event" module needs from a window shell backend: a way to hand one event to a page.
#pragma once

#include "modules/page_documents.hpp"

#include <functional>
#include <string_view>

namespace velmora {

class EventSink {
 public:
  virtual ~EventSink() = default;

  // Hands `message`, the JSON text of {"event": name, "handler": id, "payload": value}, to
  // `__VELMORA_EVENT_INTERNALS__.dispatch(message)` in the main world of the document that the
  // web view with this label shows (the event module's page script defines that function). The
  // text must reach the page as a value (an argument of a call, a posted message), never pasted
  // into script source. No web view with that label, or a page that is gone: the event is dropped
  // quietly, since nobody listens there any more.
  virtual void deliver(std::string_view webview_label, std::string_view message) = 0;

  // Hands `message` to that document alone, as deliver() does; a document that is gone gets
  // nothing. A backend that names no documents has only the web view's top-level one to hand to.
  virtual void deliver_to(const DocumentId& document, std::string_view message) {
    deliver(document.webview_label, message);
  }

  // Hands `message` on as deliver_to() does and runs `delivered` once the engine has taken it into
  // the page or dropped it (the page went, its process ended), so that what still waits in the
  // window's process can be counted. A backend that cannot tell runs it at once.
  virtual void deliver_counted(const DocumentId& document, std::string_view message,
                               std::function<void()> delivered) {
    deliver_to(document, message);
    delivered();
  }
};

}  // namespace velmora

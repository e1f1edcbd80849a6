// Delivering an event by running a script in the page's top-level document, in the page's own
// world, that calls the dispatcher with the event's text as a string literal.
// https://learn.microsoft.com/en-us/microsoft-edge/webview2/reference/win32/icorewebview2#executescript
#include "shell/win32/win32_event_sink.hpp"

#include "bridge/transport/script_call.hpp"
#include "modules/event/deliver_event_js.hpp"
#include "shell/win32/wide_text.hpp"

namespace velmora {

void Win32EventSink::deliver(std::string_view webview_label, std::string_view message) {
  const Win32WindowRecord* record = windows_->find(webview_label);
  if (record == nullptr || !record->view || !record->documents) return;
  // The listener's document is the one shown now; a script run after the next navigation started
  // might run in the next document, so it waits for that navigation, and goes only if the
  // document stayed. The script's result tells nothing: a page that is gone or threw has nobody
  // to tell.
  record->documents->deliver(
      record->documents->current(),
      [view = record->view, script = utf16(function_call_script(embedded::deliver_event_js, "message", message))] {
        view->ExecuteScript(script.c_str(), nullptr);
      });
}

}  // namespace velmora

// Wiring the Win32 hosts to the standard modules and to the shell's windows.
#include "shell/win32/win32_module_hosts.hpp"

#include "shell/win32/com_callback.hpp"
#include "shell/win32/message_loop_task.hpp"
#include "shell/win32/win32_event_sink.hpp"
#include "shell/win32/win32_window_host.hpp"

#include <string>
#include <utility>

namespace velmora {

Win32ModuleHosts make_win32_module_hosts() {
  // Images are decoded on a worker, whose results come back through the loop's own window.
  prepare_message_loop_tasks();
  auto windows = std::make_shared<Win32WindowList>();
  auto dropped = std::make_shared<DroppedFiles>();
  auto events = std::make_shared<EventRouter>(std::make_shared<Win32EventSink>(windows));
  auto drops = std::make_shared<FileDropEvents>(events, dropped);
  return {windows, std::move(drops),
          StandardModuleHosts{
              .windows = std::make_shared<Win32WindowHost>(windows),
              .events = std::move(events),
              .dropped_files = std::move(dropped),
              .documents = std::make_shared<PageDocuments>(),
              .post_to_main_thread = [](std::function<void()> work) { post_to_message_loop(std::move(work)); },
          }};
}

void track_window(const Win32ModuleHosts& hosts, Win32WindowRecord record) { hosts.windows->add(std::move(record)); }

HRESULT track_web_view(const Win32ModuleHosts& hosts, std::string_view label, ICoreWebView2* view,
                       std::shared_ptr<DocumentDeliveries> documents) {
  Win32WindowRecord* record = hosts.windows->find(label);
  if (record == nullptr) return S_OK;  // the window is already gone
  // ContentLoading comes once a navigation has committed to a new document, before any of its
  // scripts run; the old document's handlers and images are gone with it. Same-document
  // navigations keep them.
  // https://learn.microsoft.com/en-us/microsoft-edge/webview2/reference/win32/icorewebview2#add_contentloading
  // The engine owns the handler, which must not keep the modules' state (and so the view) alive.
  EventRegistrationToken token{};
  const HRESULT result = view->add_ContentLoading(
      make_callback<ICoreWebView2ContentLoadingEventHandler>(
          IID_ICoreWebView2ContentLoadingEventHandler,
          [documents = std::weak_ptr<PageDocuments>(hosts.standard.documents), owner = std::string(label)](
              ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
            if (const std::shared_ptr<PageDocuments> shown = documents.lock()) shown->document_gone(owner);
            return S_OK;
          })
          .Get(),
      &token);
  if (SUCCEEDED(result)) {
    record->view = view;
    record->documents = std::move(documents);
  }
  return result;
}

void forget_window(const Win32ModuleHosts& hosts, std::string_view label) {
  hosts.standard.documents->document_gone(label);
  hosts.windows->remove_if([label](const Win32WindowRecord& r) { return r.label == label; });
}

}  // namespace velmora

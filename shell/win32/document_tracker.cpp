// Following the view's documents and their addresses through the engine's events.
#include "shell/win32/document_tracker.hpp"

#include "shell/win32/com_callback.hpp"
#include "shell/win32/message_loop_task.hpp"
#include "shell/win32/wide_text.hpp"

#include <string>

namespace velmora {
namespace {

std::string source_of(ICoreWebView2* view) {
  LPWSTR source = nullptr;
  return SUCCEEDED(view->get_Source(&source)) ? take_engine_string(source) : std::string();
}

}  // namespace

HRESULT DocumentTracker::subscribe(ICoreWebView2* view) {
  state_->reset();
  // A top-level navigation starts (NavigationStarting, again under the same id for a redirect),
  // commits a new document (ContentLoading, "before any content is loaded, including scripts
  // added with AddScriptToExecuteOnDocumentCreated") and ends (NavigationCompleted, also when it
  // was cancelled or became a download). A fragment or pushState changes the address alone
  // (SourceChanged with IsNewDocument FALSE). WebView2.idl, add_NavigationStarting,
  // add_ContentLoading, add_NavigationCompleted, add_SourceChanged. The handlers hold the state
  // weakly: the engine may outlive us.
  EventRegistrationToken token{};
  const std::weak_ptr<DocumentDeliveries> weak = state_;
  HRESULT result = view->add_NavigationStarting(
      make_callback<ICoreWebView2NavigationStartingEventHandler>(
          IID_ICoreWebView2NavigationStartingEventHandler,
          [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
            UINT64 id = 0;
            const std::shared_ptr<DocumentDeliveries> state = weak.lock();
            if (!state || FAILED(args->get_NavigationId(&id))) return S_OK;
            state->navigation_started(id);
            post_to_message_loop_after(DocumentDeliveries::kLongestHold, [weak, id] {
              if (const std::shared_ptr<DocumentDeliveries> alive = weak.lock()) alive->navigation_overdue(id);
            });
            return S_OK;
          })
          .Get(),
      &token);
  if (FAILED(result)) return result;
  result = view->add_NavigationCompleted(
      make_callback<ICoreWebView2NavigationCompletedEventHandler>(
          IID_ICoreWebView2NavigationCompletedEventHandler,
          [weak](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) -> HRESULT {
            UINT64 id = 0;
            const std::shared_ptr<DocumentDeliveries> state = weak.lock();
            if (state && SUCCEEDED(args->get_NavigationId(&id))) state->navigation_ended(id);
            return S_OK;
          })
          .Get(),
      &token);
  if (FAILED(result)) return result;
  result = view->add_SourceChanged(
      make_callback<ICoreWebView2SourceChangedEventHandler>(
          IID_ICoreWebView2SourceChangedEventHandler,
          [weak](ICoreWebView2* sender, ICoreWebView2SourceChangedEventArgs* args) -> HRESULT {
            BOOL new_document = TRUE;
            const std::shared_ptr<DocumentDeliveries> state = weak.lock();
            if (state && SUCCEEDED(args->get_IsNewDocument(&new_document)) && !new_document) {
              state->address_changed(source_of(sender));
            }
            return S_OK;
          })
          .Get(),
      &token);
  if (FAILED(result)) return result;
  return view->add_ContentLoading(
      make_callback<ICoreWebView2ContentLoadingEventHandler>(
          IID_ICoreWebView2ContentLoadingEventHandler,
          [weak](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs* args) -> HRESULT {
            UINT64 id = 0;
            const std::shared_ptr<DocumentDeliveries> state = weak.lock();
            if (state) state->document_committed(SUCCEEDED(args->get_NavigationId(&id)) ? id : 0, source_of(sender));
            return S_OK;
          })
          .Get(),
      &token);
}

}  // namespace velmora

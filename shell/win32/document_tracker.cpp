// Following the view's documents and their addresses through the engine's events.
#include "shell/win32/document_tracker.hpp"

#include "shell/win32/com_callback.hpp"
#include "shell/win32/wide_text.hpp"

#include <algorithm>

namespace velmora {
namespace {

// A page may pushState thousands of times; replies to calls older than this many address changes
// in the same document are dropped.
constexpr std::size_t kRememberedAddresses = 64;

}  // namespace

void DocumentTracker::add_address(State& state, ICoreWebView2* view) {
  LPWSTR source = nullptr;
  if (FAILED(view->get_Source(&source))) return;
  state.addresses.push_front(take_engine_string(source));
  if (state.addresses.size() > kRememberedAddresses) state.addresses.pop_back();
}

HRESULT DocumentTracker::subscribe(ICoreWebView2* view) {
  // SourceChanged comes for a fragment or pushState navigation and, before ContentLoading, for a
  // new document; ContentLoading only for a new document (WebView2.idl, add_SourceChanged and
  // add_ContentLoading). The handlers hold the state weakly: the engine may outlive us.
  EventRegistrationToken token{};
  const std::weak_ptr<State> weak = state_;
  HRESULT result = view->add_SourceChanged(
      make_callback<ICoreWebView2SourceChangedEventHandler>(
          IID_ICoreWebView2SourceChangedEventHandler,
          [weak](ICoreWebView2* sender, ICoreWebView2SourceChangedEventArgs*) -> HRESULT {
            if (const std::shared_ptr<State> state = weak.lock()) add_address(*state, sender);
            return S_OK;
          })
          .Get(),
      &token);
  if (FAILED(result)) return result;
  return view->add_ContentLoading(
      make_callback<ICoreWebView2ContentLoadingEventHandler>(
          IID_ICoreWebView2ContentLoadingEventHandler,
          [weak](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
            if (const std::shared_ptr<State> state = weak.lock()) {
              ++state->document;
              state->addresses.clear();
              add_address(*state, sender);
            }
            return S_OK;
          })
          .Get(),
      &token);
}

std::optional<std::uint64_t> DocumentTracker::document_at(const std::string& address) const {
  const auto& known = state_->addresses;
  if (std::find(known.begin(), known.end(), address) == known.end()) return std::nullopt;
  return state_->document;
}

bool DocumentTracker::is_current(std::uint64_t document) const { return state_->document == document; }

}  // namespace velmora

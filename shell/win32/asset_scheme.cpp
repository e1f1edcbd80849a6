// The private origin's filter, the later call first: the SDK marks the first one as deprecated,
// since it fires "only for the main frame and its same-origin iframes" (WebView2.idl,
// ICoreWebView2::AddWebResourceRequestedFilter).
#include "shell/win32/asset_scheme.hpp"

#include "shell/win32/engine_settings.hpp"

#include <wrl/client.h>

namespace velmora {

HRESULT add_private_origin_filter(ICoreWebView2* view) {
  Microsoft::WRL::ComPtr<ICoreWebView2_22> view22;
  view->QueryInterface(IID_ICoreWebView2_22, reinterpret_cast<void**>(view22.GetAddressOf()));
  if (view22) {
    // Documents with their frames and dedicated workers; the private origin registers no shared
    // or service workers, whose requests every view of the environment would see.
    return view22->AddWebResourceRequestedFilterWithRequestSourceKinds(
        kPrivateOriginFilter, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT);
  }
  return view->AddWebResourceRequestedFilter(kPrivateOriginFilter, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
}

}  // namespace velmora

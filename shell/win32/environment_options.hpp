// The options the web view's environment is created with: our own small COM object, because the
// SDK's helper for them is built on a library that only Microsoft's compiler has.
#pragma once

#include "WebView2.h"

#include <wrl/client.h>

#include <string>

namespace velmora {

// Browser arguments as one command-line text of separate switches; the language the engine asks
// sites in (Accept-Language, navigator.languages) and shows its own menus in; no single sign-on;
// the oldest runtime the SDK's interfaces need.
[[nodiscard]] Microsoft::WRL::ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(
    std::wstring browser_arguments, std::wstring language);

}  // namespace velmora

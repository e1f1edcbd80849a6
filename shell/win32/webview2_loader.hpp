// The WebView2 loader library, which finds the installed engine runtime and starts it.
#pragma once

#include "WebView2.h"

#include <string>
#include <variant>

namespace velmora {

using CreateEnvironmentFunction = decltype(&CreateCoreWebView2EnvironmentWithOptions);

// The loader's entry point, or the description of why the library could not be used. The
// library is looked for beside the executable only.
using LoaderResult = std::variant<CreateEnvironmentFunction, std::string>;
[[nodiscard]] LoaderResult load_webview2_loader();

}  // namespace velmora

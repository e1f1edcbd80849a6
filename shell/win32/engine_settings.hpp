// What this backend fixes about the engine: the private origin it serves and the browser
// arguments. The private origin is a host of ours under ".localhost", answered by the host
// through the engine's resource-request filter.
#pragma once

#include <string_view>

namespace velmora {

inline constexpr std::string_view kPrivateOriginValue = "http://velmora.localhost";
// Every host under the private label, as the asset handler expects to see them all.
inline constexpr wchar_t kPrivateOriginFilter[] = L"http://velmora.*";
inline constexpr std::string_view kPrivateLabelPrefix = "http://velmora.";

// Two switches, as the engine takes them on its command line: three engine features off (the
// out-of-process UI, the PDF viewer's and SmartScreen), and media that starts without a click.
inline constexpr wchar_t kDefaultBrowserArguments[] =
    L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required";

}  // namespace velmora

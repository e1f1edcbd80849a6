// The WebView2 SDK's header names this file with capitals, as Windows' case-insensitive file
// systems allow; mingw-w64 ships it in lower case.
#pragma once

#include <eventtoken.h>

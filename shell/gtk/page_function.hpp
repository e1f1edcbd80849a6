// Calling one of our page functions in a document, with one text handed to it as a value.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string_view>

namespace velmora {

// Runs `body` as a function of one argument, `message`, in the main world of the document `view`
// shows; `message` must be valid UTF-8. Nothing waits for the outcome: a page that navigated
// away or threw has nobody to tell.
void call_page_function(WebKitWebView* view, std::string_view body, std::string_view message,
                        const char* source_uri);

// The same, running `finished` once the engine is done with the call, whatever became of it.
void call_page_function(WebKitWebView* view, std::string_view body, std::string_view message,
                        const char* source_uri, std::function<void()> finished);

}  // namespace velmora

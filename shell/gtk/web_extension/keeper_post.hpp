// The stream keeper's way out of a document, in the web process: a post function whose reports
// leave for the view only when they are small enough, with the document's facts as the engine
// reported them.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <string>
#include <vector>

namespace velmora {

// Leaves the keeper's post function on the global object of `context`, the fresh main world of a
// document named `name` in `page`, whose origin and surrounding origins are `origin` and
// `enclosing`, as the engine reported them before any of the page's scripts ran.
void offer_keeper_post(JSCContext* context, WebKitWebPage* page, std::string name, std::string origin,
                       std::vector<std::string> enclosing);

}  // namespace velmora

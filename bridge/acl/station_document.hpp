// Whether a document is the station's own, judged by what the engine reports of it: the question
// behind every message a page sends the host outside the permission table (the stream keeper's).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The facts of the document that sent a message, each from the engine or from a script world the
// page cannot reach, never from the page's own window object.
struct SendingDocument {
  std::string_view origin;  // its origin, serialized ("null" when opaque)
  // The origins of the documents around it, nearest first, the top-level one last; empty for the
  // top-level document itself.
  const std::vector<std::string>* enclosing = nullptr;
};

// True when the document and every document around it share the station's origin: a station page
// inside another site's frame is that site's to control, and is not the station's.
[[nodiscard]] bool is_station_document(const SendingDocument& document, std::string_view station_url);

}  // namespace velmora

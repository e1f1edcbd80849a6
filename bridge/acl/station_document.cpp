// The station's own documents, told apart by origin alone.
#include "bridge/acl/station_document.hpp"

#include "bridge/acl/web_origin.hpp"

#include <algorithm>

namespace velmora {

// Compares the document's origin, then each enclosing one, with the station address through
// same_origin. A null or empty list leaves the first test to decide, and an opaque "null" fails to
// parse, so it never passes.
bool is_station_document(const SendingDocument& document, std::string_view station_url) {
  const auto station = [&](std::string_view origin) { return same_origin(origin, station_url); };
  return station(document.origin) &&
         (document.enclosing == nullptr || std::all_of(document.enclosing->begin(), document.enclosing->end(),
                                                       [&](const std::string& origin) { return station(origin); }));
}

}  // namespace velmora

// The calling page's address, made from what the engine reports about the frame that sent a call.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Both members come from the engine, never from the page: the origin of the frame's document as
// the engine serializes it ("null" when opaque), and the document's address.
struct FrameReport {
  std::string_view origin;
  std::string_view url;
};

// The address that goes into CallOrigin. The origin decides, the address only adds detail:
// - an opaque origin (a sandboxed frame, a data: document) gives "null", which no rule of the
//   permission table matches and which is never local;
// - a document whose address lies within its origin gives that full address;
// - any other document gives its origin + "/". This is deliberate for about:blank and srcdoc
//   frames (and blob: documents): the engine gives them the origin of the document that made
//   them, so a station page's own about:blank or srcdoc frame is classified as the station, and
//   another site's as that site.
[[nodiscard]] std::string calling_page_address(const FrameReport& frame);

}  // namespace velmora

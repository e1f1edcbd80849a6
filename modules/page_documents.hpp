// The documents that web views show, as far as the host cares: what a page holds on the host (its
// event listeners, its images) belongs to the document that made it, a frame's document to itself,
// and goes when that document goes. Each backend reports the documents it sees come and go.
#pragma once

#include "bridge/dispatch/command_call.hpp"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A document: its web view's label and its name. A backend that sees each document's calls names
// every document, frames' included (CommandCall::document); for one that does not, the name is
// "#" and the count of top-level documents its web view had shown before.
struct DocumentId {
  std::string webview_label;
  std::string name;

  auto operator<=>(const DocumentId&) const = default;
};

// How many frames' documents a web view remembers at once for one place, and how many places: a
// place is where a frame sits, its origin and the origins of the documents around it, as the engine
// reports them. So an advertisement's frames, of whatever origin (the station's too), sit in places
// of the advertisement's, and however many it makes it cannot take the slots of the station's own
// frames. A document that would pass a bound is not remembered (its calls are refused as those of a
// document that is gone); no document still shown is ever pushed out for it.
inline constexpr std::size_t kMaxNamedDocumentsPerPlace = 256;
inline constexpr std::size_t kMaxPlacesPerWebview = 64;

// Used on the main thread only.
class PageDocuments {
 public:
  using Forget = std::function<void(const DocumentId& document)>;

  // `forget` runs for each document that goes, in the order added.
  void on_document_gone(Forget forget);

  // The backend: the web view `webview_label` committed a new top-level document, or is gone
  // itself. Every document it showed goes, frames' included.
  void document_gone(std::string_view webview_label);

  // A backend that names documents: the document `name` began in the web view. A top-level one
  // follows every document before it; a frame's follows `replaced`, the frame's previous document
  // (empty for none). `place`: where a frame sits (see kMaxNamedDocumentsPerPlace).
  void document_began(std::string_view webview_label, std::string_view name, bool top_level,
                      std::string_view replaced, std::string_view place = {});

  // A backend that names documents: the frame that showed the document `name` was removed from its
  // page; its slot is free again.
  void document_ended(std::string_view webview_label, std::string_view name);

  // The document that made the call. Throws CommandFailure with kCallerGoneText when the call
  // names a document that is gone: it was still on its way when its page or frame went on, and
  // nothing may be charged to the document shown now.
  [[nodiscard]] DocumentId caller(const CommandCall& call) const;

  // Whether `document` is still shown.
  [[nodiscard]] bool is_current(const DocumentId& document) const;

 private:
  struct Webview {
    std::uint64_t top_level_serial = 0;  // top-level documents before the current one
    std::string named_top_level;
    std::vector<std::string> named_frames;  // oldest first
    std::map<std::string, std::string, std::less<>> place_of_frame;
    std::map<std::string, std::size_t, std::less<>> frames_in_place;
  };

  void forget(const DocumentId& document) const;
  // Takes a frame's document out of the record, when it is in it.
  static bool drop_frame(Webview& webview, std::string_view name);

  std::vector<Forget> forgets_;
  std::map<std::string, Webview, std::less<>> webviews_;
};

// The failure for a call of a document that is gone.
inline constexpr std::string_view kCallerGoneText = "the page that made this call is gone";

}  // namespace velmora

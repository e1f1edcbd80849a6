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

// How many named documents one web view keeps at once: frames that were removed without showing
// another document stay until their page goes, and a page that makes frames without end must not
// grow the host without end. The oldest frame's document goes first, never the top-level one.
inline constexpr std::size_t kMaxNamedDocumentsPerWebview = 1024;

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
  // (empty for none).
  void document_began(std::string_view webview_label, std::string_view name, bool top_level,
                      std::string_view replaced);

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
  };

  void forget(const DocumentId& document) const;

  std::vector<Forget> forgets_;
  std::map<std::string, Webview, std::less<>> webviews_;
};

// The failure for a call of a document that is gone.
inline constexpr std::string_view kCallerGoneText = "the page that made this call is gone";

}  // namespace velmora

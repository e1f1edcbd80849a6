// Following each web view's documents and telling the modules when one goes.
#include "modules/page_documents.hpp"

#include "bridge/dispatch/command_failure.hpp"

#include <algorithm>
#include <utility>

namespace velmora {
namespace {

// Tracks which documents are live in each web view and calls the registered callbacks with the
// identity of one that goes. A document goes by the name it was announced with, or, for calls that
// carry none, by "#" and the web view's top-level serial. A command's caller is resolved to such
// an identity, which can be tested again later, after slow work. Records change before the
// callbacks run, so a callback already finds the old identity no longer current.
std::string unnamed_document(std::uint64_t serial) { return "#" + std::to_string(serial); }

}  // namespace

void PageDocuments::on_document_gone(Forget forget) { forgets_.push_back(std::move(forget)); }

void PageDocuments::forget(const DocumentId& document) const {
  for (const Forget& forget : forgets_) forget(document);
}

void PageDocuments::document_gone(std::string_view webview_label) {
  auto found = webviews_.find(webview_label);
  if (found == webviews_.end()) found = webviews_.emplace(std::string(webview_label), Webview{}).first;
  Webview gone = std::exchange(found->second, Webview{found->second.top_level_serial + 1, {}, {}, {}, {}});
  const std::string label(webview_label);
  forget({label, unnamed_document(gone.top_level_serial)});
  if (!gone.named_top_level.empty()) forget({label, gone.named_top_level});
  for (const std::string& frame : gone.named_frames) forget({label, frame});
}

// Returns whether the name was recorded, so callers run the callbacks only for a frame that was
// really there.
bool PageDocuments::drop_frame(Webview& webview, std::string_view name) {
  const auto old = std::find(webview.named_frames.begin(), webview.named_frames.end(), name);
  if (old == webview.named_frames.end()) return false;
  webview.named_frames.erase(old);
  if (const auto place = webview.place_of_frame.find(name); place != webview.place_of_frame.end()) {
    const auto count = webview.frames_in_place.find(place->second);
    // A place whose last frame goes is erased, not left at zero, so it stops counting towards
    // kMaxPlacesPerWebview.
    if (count != webview.frames_in_place.end() && --count->second == 0) webview.frames_in_place.erase(count);
    webview.place_of_frame.erase(place);
  }
  return true;
}

void PageDocuments::document_began(std::string_view webview_label, std::string_view name, bool top_level,
                                   std::string_view replaced, std::string_view place) {
  if (name.empty()) return;
  if (top_level) {
    // Normally the commit has taken the old page's documents already; this catches any left.
    document_gone(webview_label);
    // document_gone adds the entry when there is none, so this lookup finds one.
    webviews_.find(webview_label)->second.named_top_level = std::string(name);
    return;
  }
  auto found = webviews_.find(webview_label);
  if (found == webviews_.end()) found = webviews_.emplace(std::string(webview_label), Webview{}).first;
  Webview& webview = found->second;
  const std::string label(webview_label);
  // Dropped before the limits are checked, so a frame replacing another in a full place gets the
  // slot just freed.
  if (!replaced.empty() && drop_frame(webview, replaced)) forget({label, std::string(replaced)});
  const auto count = webview.frames_in_place.find(place);
  // A place already in use is limited by its own frames, a new one by the number of places.
  const bool full = count != webview.frames_in_place.end() ? count->second >= kMaxNamedDocumentsPerPlace
                                                           : webview.frames_in_place.size() >= kMaxPlacesPerWebview;
  if (full) return;
  webview.named_frames.emplace_back(name);
  webview.place_of_frame.emplace(std::string(name), std::string(place));
  ++webview.frames_in_place[std::string(place)];
}

void PageDocuments::document_ended(std::string_view webview_label, std::string_view name) {
  const auto found = webviews_.find(webview_label);
  // A name not among the frames, such as the top-level one, passes without callbacks.
  if (found != webviews_.end() && drop_frame(found->second, name)) forget({std::string(webview_label), std::string(name)});
}

DocumentId PageDocuments::caller(const CommandCall& call) const {
  const auto found = webviews_.find(call.webview_label);
  if (call.document.empty()) {
    // A web view with no record yet counts as serial 0, as is_current also assumes.
    return DocumentId{call.webview_label, unnamed_document(found == webviews_.end() ? 0 : found->second.top_level_serial)};
  }
  DocumentId document{call.webview_label, call.document};
  if (!is_current(document)) throw CommandFailure(std::string(kCallerGoneText));
  return document;
}

bool PageDocuments::is_current(const DocumentId& document) const {
  const auto found = webviews_.find(document.webview_label);
  if (found == webviews_.end()) return document.name == unnamed_document(0);
  const Webview& shown = found->second;
  // With serial 3, "#3" is current and "#2" belongs to a page that has gone.
  if (document.name.starts_with('#')) return document.name == unnamed_document(shown.top_level_serial);
  return document.name == shown.named_top_level ||
         std::find(shown.named_frames.begin(), shown.named_frames.end(), document.name) != shown.named_frames.end();
}

}  // namespace velmora

// Counting each web view's documents and telling the modules when one goes.
#include "shell/modules/page_documents.hpp"

#include <utility>

namespace velmora {

// Gives each document a serial equal to the number of documents its web view label has lost, so an
// id taken from current() stops matching in is_current() once document_gone runs for that label.
void PageDocuments::on_document_gone(Forget forget) { forgets_.push_back(std::move(forget)); }

void PageDocuments::document_gone(std::string_view webview_label) {
  const auto found = gone_counts_.find(webview_label);
  if (found == gone_counts_.end()) {
    gone_counts_.emplace(std::string(webview_label), 1);
  } else {
    ++found->second;
  }
  // The count has already risen, so a callback that asks current() gets the new serial.
  for (const Forget& forget : forgets_) forget(webview_label);
}

DocumentId PageDocuments::current(std::string_view webview_label) const {
  const auto found = gone_counts_.find(webview_label);
  return {std::string(webview_label), found == gone_counts_.end() ? 0 : found->second};
}

bool PageDocuments::is_current(const DocumentId& document) const {
  return current(document.webview_label).serial == document.serial;
}

}  // namespace velmora

// The documents that web views show, as far as the host cares: what a page holds on the host (its
// event listeners, its images) belongs to the document that made it and goes when that document
// goes. Each backend reports a web view's new document, and a web view that is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A document, named by its web view's label and how many documents that web view had shown before.
struct DocumentId {
  std::string webview_label;
  std::uint64_t serial = 0;
};

// Used on the main thread only.
class PageDocuments {
 public:
  using Forget = std::function<void(std::string_view webview_label)>;

  // `forget` runs for each document that goes, with its web view's label, in the order added.
  void on_document_gone(Forget forget);

  // The backend: the web view `webview_label` committed a new document, or is gone itself.
  void document_gone(std::string_view webview_label);

  // The document the web view shows now.
  [[nodiscard]] DocumentId current(std::string_view webview_label) const;
  // Whether `document` is still the one its web view shows.
  [[nodiscard]] bool is_current(const DocumentId& document) const;

 private:
  std::vector<Forget> forgets_;
  std::map<std::string, std::uint64_t, std::less<>> gone_counts_;
};

}  // namespace velmora

// What the host holds for pages under resource ids (images so far), shared by the modules that
// make resources and by "resources", which releases them. Each resource belongs to the document
// that made it (a frame's document to itself): only that document reaches it, and it goes when the
// document goes. The memory budget is the page's: its documents, frames' included, share it.
#pragma once

#include "modules/page_documents.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

// One held thing; its size counts against its document's memory budget.
class Resource {
 public:
  virtual ~Resource() = default;
  [[nodiscard]] virtual std::size_t size_in_bytes() const = 0;
};

// Used on the main thread only, like every command handler. An owner is a document; forget_owner
// runs when it goes.
class ResourceTable {
 public:
  // Ids run from 1 and are never reused in a run, so a page holding a closed id can never reach a
  // newer resource through it.
  using Id = std::uint32_t;

  // `budget` caps the bytes one web view's documents hold at once: a page that never closes what
  // it makes, or makes frame after frame, gets a rejection instead of exhausting the memory.
  explicit ResourceTable(std::size_t budget);

  // Throws CommandFailure when the resource would exceed the owner's budget or the ids are used up.
  Id add(const DocumentId& owner, std::shared_ptr<const Resource> resource);

  // The resource, or CommandFailure: "resource id {id} is not held (closed, or never made)", also
  // for an id another owner holds.
  [[nodiscard]] std::shared_ptr<const Resource> get(const DocumentId& owner, Id id) const;

  // Releases the resource; CommandFailure as get() when the owner does not hold it.
  void close(const DocumentId& owner, Id id);

  // The owner's document is gone: everything it held goes.
  void forget_owner(const DocumentId& owner);

  [[nodiscard]] std::size_t held_bytes() const { return held_bytes_; }
  // What the documents of that web view hold together, and what they may still add.
  [[nodiscard]] std::size_t held_bytes(std::string_view webview_label) const;
  [[nodiscard]] std::size_t room(std::string_view webview_label) const { return budget_ - held_bytes(webview_label); }
  [[nodiscard]] std::size_t budget() const { return budget_; }

  // The rejection text for an id that names nothing held.
  [[nodiscard]] static std::string not_held_text(Id id);

 private:
  struct Held {
    DocumentId owner;
    std::shared_ptr<const Resource> resource;
  };

  std::map<Id, Held> resources_;
  std::map<std::string, std::size_t, std::less<>> held_by_webview_;
  std::size_t budget_;
  std::size_t held_bytes_ = 0;
  Id next_id_ = 1;
};

}  // namespace velmora

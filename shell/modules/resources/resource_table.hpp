// What the host holds for pages under resource ids (images so far), shared by the modules that
// make resources and by "resources", which releases them. Each resource belongs to the document
// that made it: only that document reaches it, and it goes when the document goes.
#pragma once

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

// Used on the main thread only, like every command handler. An owner is a document, named by its
// web view's label: a web view shows one document at a time, and forget_owner runs when it goes.
class ResourceTable {
 public:
  // Ids run from 1 and are never reused in a run, so a page holding a closed id can never reach a
  // newer resource through it.
  using Id = std::uint32_t;

  // `budget` caps the bytes one document holds at once: a page that never closes what it makes
  // gets a rejection instead of exhausting the memory.
  explicit ResourceTable(std::size_t budget);

  // Throws CommandFailure when the resource would exceed the owner's budget or the ids are used up.
  Id add(std::string_view owner, std::shared_ptr<const Resource> resource);

  // The resource, or CommandFailure: "resource id {id} is not held (closed, or never made)", also
  // for an id another owner holds.
  [[nodiscard]] std::shared_ptr<const Resource> get(std::string_view owner, Id id) const;

  // Releases the resource; CommandFailure as get() when the owner does not hold it.
  void close(std::string_view owner, Id id);

  // The owner's document is gone: everything it held goes.
  void forget_owner(std::string_view owner);

  [[nodiscard]] std::size_t held_bytes() const { return held_bytes_; }
  [[nodiscard]] std::size_t held_bytes(std::string_view owner) const;
  // What the owner may still add.
  [[nodiscard]] std::size_t room(std::string_view owner) const { return budget_ - held_bytes(owner); }
  [[nodiscard]] std::size_t budget() const { return budget_; }

  // The rejection text for an id that names nothing held.
  [[nodiscard]] static std::string not_held_text(Id id);

 private:
  struct Held {
    std::string owner;
    std::shared_ptr<const Resource> resource;
  };

  std::map<Id, Held> resources_;
  std::map<std::string, std::size_t, std::less<>> held_by_owner_;
  std::size_t budget_;
  std::size_t held_bytes_ = 0;
  Id next_id_ = 1;
};

}  // namespace velmora

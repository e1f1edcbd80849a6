// What the host holds for pages under resource ids (images so far), shared by the modules that
// make resources and by "resources", which releases them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace velmora {

// One held thing; its size counts against the table's memory budget.
class Resource {
 public:
  virtual ~Resource() = default;
  [[nodiscard]] virtual std::size_t size_in_bytes() const = 0;
};

// Used on the main thread only, like every command handler.
class ResourceTable {
 public:
  // Ids run from 1 and are never reused in a run, so a page holding a closed id can never reach a
  // newer resource through it.
  using Id = std::uint32_t;

  // `budget` caps the bytes of everything held at once: a page that never closes what it makes
  // gets a rejection instead of exhausting the memory.
  explicit ResourceTable(std::size_t budget);

  // Throws CommandFailure when the resource would exceed the budget or the ids are used up.
  Id add(std::shared_ptr<const Resource> resource);

  // The resource, or CommandFailure: "resource id {id} is not held (closed, or never made)".
  [[nodiscard]] std::shared_ptr<const Resource> get(Id id) const;

  // Releases the resource; CommandFailure as get() when it is not held.
  void close(Id id);

  [[nodiscard]] std::size_t held_bytes() const { return held_bytes_; }
  [[nodiscard]] std::size_t budget() const { return budget_; }

  // The rejection text for an id that names nothing held.
  [[nodiscard]] static std::string not_held_text(Id id);

 private:
  std::map<Id, std::shared_ptr<const Resource>> resources_;
  std::size_t budget_;
  std::size_t held_bytes_ = 0;
  Id next_id_ = 1;
};

}  // namespace velmora

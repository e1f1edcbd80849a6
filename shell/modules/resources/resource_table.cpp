// Resource ids and the memory budget.
#include "shell/modules/resources/resource_table.hpp"

#include "bridge/dispatch/command_failure.hpp"

#include <limits>
#include <stdexcept>

namespace velmora {

// Hands out ids for shared resources and keeps their summed size within a fixed budget. add makes
// its checks before it changes anything, so a refused resource leaves the table as it was. get
// shares ownership, so a resource closed meanwhile lives on for whoever still holds it.
ResourceTable::ResourceTable(std::size_t budget) : budget_(budget) {}

ResourceTable::Id ResourceTable::add(std::shared_ptr<const Resource> resource) {
  if (!resource) throw std::invalid_argument("a resource table holds resources, not nothing");
  const std::size_t size = resource->size_in_bytes();
  // Adding size to held_bytes_ could overflow, while this subtraction cannot wrap as long as
  // held_bytes_ stays within budget_: with a budget of 100 and 70 held, 30 fits and 31 is refused.
  if (size > budget_ - held_bytes_) {
    throw CommandFailure("too much held: this resource needs " + std::to_string(size) + " bytes, " +
                         std::to_string(budget_ - held_bytes_) + " of the " + std::to_string(budget_) +
                         " bytes pages may hold are left; close resources no longer needed");
  }
  // Keeps next_id_ from wrapping round to ids already given out; the highest value itself stays
  // unused.
  if (next_id_ == std::numeric_limits<Id>::max()) throw CommandFailure("no resource ids left in this run");
  const Id id = next_id_++;
  resources_.emplace(id, std::move(resource));
  held_bytes_ += size;
  return id;
}

std::shared_ptr<const Resource> ResourceTable::get(Id id) const {
  const auto found = resources_.find(id);
  if (found == resources_.end()) throw CommandFailure(not_held_text(id));
  return found->second;
}

void ResourceTable::close(Id id) {
  const auto found = resources_.find(id);
  if (found == resources_.end()) throw CommandFailure(not_held_text(id));
  // size_in_bytes must still give what add counted, or the sum drifts.
  held_bytes_ -= found->second->size_in_bytes();
  resources_.erase(found);
}

std::string ResourceTable::not_held_text(Id id) {
  return "resource id " + std::to_string(id) + " is not held (closed, or never made)";
}

}  // namespace velmora

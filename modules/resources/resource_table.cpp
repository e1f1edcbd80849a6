// Resource ids, their owners and the per-page memory budget.
#include "modules/resources/resource_table.hpp"

#include "bridge/dispatch/command_failure.hpp"

#include <limits>
#include <stdexcept>

namespace velmora {

// Keeps resources under numeric ids, each owned by one document, and counts their bytes per web
// view and in total. add() checks the budget before it records anything; get() and close() work
// only for the owning document, and forget_owner() drops whatever a document still holds. The byte
// counts must match the held resources, so a resource has to report the same size_in_bytes() for
// as long as it is held.
ResourceTable::ResourceTable(std::size_t budget) : budget_(budget) {}

ResourceTable::Id ResourceTable::add(const DocumentId& owner, std::shared_ptr<const Resource> resource) {
  if (!resource) throw std::invalid_argument("a resource table holds resources, not nothing");
  const std::size_t size = resource->size_in_bytes();
  // The budget is looked up by web view label, not by document, so a page and its frames draw on
  // the same allowance.
  const std::size_t left = room(owner.webview_label);
  if (size > left) {
    throw CommandFailure("too much held: this resource needs " + std::to_string(size) + " bytes, " +
                         std::to_string(left) + " of the " + std::to_string(budget_) +
                         " bytes a page may hold are left; close resources no longer needed");
  }
  // The largest id is never given out, so the increment below cannot wrap round to ids already
  // used.
  if (next_id_ == std::numeric_limits<Id>::max()) throw CommandFailure("no resource ids left in this run");
  const Id id = next_id_++;
  resources_.emplace(id, Held{owner, std::move(resource)});
  const auto [counted, added] = held_by_webview_.try_emplace(owner.webview_label, 0);
  counted->second += size;
  held_bytes_ += size;
  return id;
}

std::shared_ptr<const Resource> ResourceTable::get(const DocumentId& owner, Id id) const {
  const auto found = resources_.find(id);
  // An id owned by another document fails with the same text as an unknown one.
  if (found == resources_.end() || found->second.owner != owner) throw CommandFailure(not_held_text(id));
  // The caller shares ownership, so the resource stays alive in its hands even if it is closed or
  // its document goes meanwhile.
  return found->second.resource;
}

void ResourceTable::close(const DocumentId& owner, Id id) {
  const auto found = resources_.find(id);
  if (found == resources_.end() || found->second.owner != owner) throw CommandFailure(not_held_text(id));
  const std::size_t size = found->second.resource->size_in_bytes();
  const auto counted = held_by_webview_.find(owner.webview_label);
  counted->second -= size;
  if (counted->second == 0) held_by_webview_.erase(counted);
  held_bytes_ -= size;
  resources_.erase(found);
}

void ResourceTable::forget_owner(const DocumentId& owner) {
  std::size_t released = 0;
  std::erase_if(resources_, [&](const auto& entry) {
    if (entry.second.owner != owner) return false;
    released += entry.second.resource->size_in_bytes();
    return true;
  });
  // Nothing counted was removed, and the web view may have no entry in held_by_webview_ to
  // subtract from.
  if (released == 0) return;
  const auto counted = held_by_webview_.find(owner.webview_label);
  // Other documents of the web view keep their share: with 50 bytes counted and 30 released, the
  // entry stays at 20.
  counted->second -= released;
  if (counted->second == 0) held_by_webview_.erase(counted);
  held_bytes_ -= released;
}

std::size_t ResourceTable::held_bytes(std::string_view webview_label) const {
  const auto counted = held_by_webview_.find(webview_label);
  return counted == held_by_webview_.end() ? 0 : counted->second;
}

std::string ResourceTable::not_held_text(Id id) {
  return "resource id " + std::to_string(id) + " is not held (closed, or never made)";
}

}  // namespace velmora

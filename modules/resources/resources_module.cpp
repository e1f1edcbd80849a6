// "close": the one command of the resources module.
#include "modules/resources/resources_module.hpp"

#include "bridge/dispatch/command_failure.hpp"
#include "bridge/dispatch/read_argument.hpp"

#include <limits>
#include <stdexcept>

namespace velmora {

// Answers the page's "close" command by reading the id, asking the record of documents who is
// calling, and releasing that id in the shared table. The id is checked against 1 and the largest
// id before the cast, so the cast cannot change its value.
ResourceTable::Id read_resource_id(const CommandCall& call) {
  return static_cast<ResourceTable::Id>(*take(read_integer_argument(
      call, "rid", Presence::required, "a resource id", 1, std::numeric_limits<ResourceTable::Id>::max())));
}

ResourcesModule::ResourcesModule(std::shared_ptr<ResourceTable> resources,
                                 std::shared_ptr<const PageDocuments> documents)
    : resources_(std::move(resources)), documents_(std::move(documents)) {
  if (!resources_) throw std::invalid_argument("resources module needs the resource table");
  if (!documents_) throw std::invalid_argument("resources module needs the record of documents");
}

bool ResourcesModule::handle(CommandCall& call, Responder& responder) {
  if (call.cmd != "close") return false;
  answer_call(responder, [&] {
    const ResourceTable::Id id = read_resource_id(call);
    // The owner comes from the call, not from an argument, so a page cannot name another document
    // as owner. The answer follows the release: if close() throws, resolve() is not reached.
    resources_->close(documents_->caller(call), id);
    responder.resolve(nullptr);
  });
  return true;
}

}  // namespace velmora

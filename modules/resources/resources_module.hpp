// The resources module, "resources": "close" releases what the calling document holds under a
// resource id.
#pragma once

#include "bridge/dispatch/command_module.hpp"
#include "modules/resources/resource_table.hpp"

#include <memory>

namespace velmora {

// Reads a resource id argument: an integer from 1 to the largest id.
[[nodiscard]] ResourceTable::Id read_resource_id(const CommandCall& call);

class ResourcesModule final : public CommandModule {
 public:
  // `resources` is the table the image module fills; both modules share it for the whole run.
  // `documents` names the document that calls.
  ResourcesModule(std::shared_ptr<ResourceTable> resources, std::shared_ptr<const PageDocuments> documents);

  [[nodiscard]] std::string_view name() const override { return "resources"; }
  bool handle(CommandCall& call, Responder& responder) override;

 private:
  std::shared_ptr<ResourceTable> resources_;
  std::shared_ptr<const PageDocuments> documents_;
};

}  // namespace velmora

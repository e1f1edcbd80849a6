// Registers command modules by name.
#include "bridge/dispatch/module_registry.hpp"

#include <algorithm>
#include <stdexcept>

namespace velmora {

// Keeps the modules in a map for lookup and their names in a list for registration order. Adding
// updates both, so each listed name has a map entry, which the code walking the list relies on
// without checking.
void ModuleRegistry::add(std::shared_ptr<CommandModule> module) {
  if (!module) throw std::invalid_argument("ModuleRegistry::add: no module");
  std::string name(module->name());
  // A replaced module keeps its first place: adding a, b, then a again leaves the order a, b.
  if (std::find(order_.begin(), order_.end(), name) == order_.end()) order_.push_back(name);
  modules_.insert_or_assign(std::move(name), std::move(module));
}

void ModuleRegistry::add_all(ModuleRegistry other) {
  for (const auto& name : other.order_) add(std::move(other.modules_.at(name)));
}

CommandModule* ModuleRegistry::find(std::string_view name) const {
  const auto found = modules_.find(name);
  return found == modules_.end() ? nullptr : found->second.get();
}

std::shared_ptr<CommandModule> ModuleRegistry::shared(std::string_view name) const {
  const auto found = modules_.find(name);
  return found == modules_.end() ? nullptr : found->second;
}

// The views point into order_, whose strings a later add may move, so fetch them again after
// registering.
std::vector<std::string_view> ModuleRegistry::names() const { return {order_.begin(), order_.end()}; }

std::vector<std::string_view> ModuleRegistry::page_scripts() const {
  std::vector<std::string_view> scripts;
  for (const auto& name : order_) {
    const auto script = modules_.find(name)->second->page_script();
    if (!script.empty()) scripts.push_back(script);
  }
  return scripts;
}

}  // namespace velmora

// The command modules registered with the bridge, looked up by exact name.
#pragma once

#include "bridge/dispatch/command_module.hpp"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class ModuleRegistry {
 public:
  // A module whose name is already registered replaces the earlier one.
  void add(std::shared_ptr<CommandModule> module);

  // Takes over every module of `other`, in its registration order, by the rule of `add`.
  void add_all(ModuleRegistry other);

  [[nodiscard]] CommandModule* find(std::string_view name) const;
  // The same module, shared: for wrapping it in a module of the same name.
  [[nodiscard]] std::shared_ptr<CommandModule> shared(std::string_view name) const;

  // The modules' names, in registration order.
  [[nodiscard]] std::vector<std::string_view> names() const;

  // The modules' page scripts, in registration order, for the window shell to inject.
  [[nodiscard]] std::vector<std::string_view> page_scripts() const;

 private:
  std::map<std::string, std::shared_ptr<CommandModule>, std::less<>> modules_;
  std::vector<std::string> order_;
};

}  // namespace velmora

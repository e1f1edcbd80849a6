// The permission vocabulary: each module's commands, their allow and deny permissions, its "default" set.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct Permission {
  std::string identifier;
  std::string description;
  std::vector<std::string> allow;  // command names this permission allows
  std::vector<std::string> deny;   // command names this permission denies
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;  // identifiers of permissions of the same module, in order
};

struct ModuleVocabulary {
  std::string name;
  std::vector<std::string> commands;
  std::map<std::string, Permission, std::less<>> permissions;  // keyed by identifier
  std::optional<PermissionSet> default_set;
};

class PermissionVocabulary {
 public:
  explicit PermissionVocabulary(std::vector<ModuleVocabulary> modules);

  [[nodiscard]] const ModuleVocabulary* module(std::string_view name) const;
  [[nodiscard]] const std::vector<ModuleVocabulary>& modules() const { return modules_; }

 private:
  std::vector<ModuleVocabulary> modules_;
};

// "allow-" or "deny-" + the command name with every "_" replaced by "-".
[[nodiscard]] std::string permission_identifier(std::string_view verb, std::string_view command);

// The ten modules this program knows, built from compiled-in command lists by the naming rule.
[[nodiscard]] PermissionVocabulary make_program_vocabulary();

}  // namespace velmora

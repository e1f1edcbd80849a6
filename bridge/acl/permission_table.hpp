// The permission table: which module commands may run, from which windows and pages.
#pragma once

#include "bridge/acl/call_origin.hpp"
#include "bridge/acl/capability.hpp"
#include "bridge/acl/label_glob.hpp"
#include "bridge/acl/permission_vocabulary.hpp"
#include "bridge/acl/url_pattern.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct ScopeValues {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct ExecutionContext {
  CallOrigin::Kind kind = CallOrigin::Kind::local;
  std::optional<UrlPattern> pattern;  // the remote pages' address pattern (its source is kept in it)
};

struct PermissionEntry {
  ExecutionContext context;
  std::vector<LabelGlob> windows;
  std::vector<LabelGlob> webviews;
  std::optional<std::uint64_t> scope;  // names a per-command scope
};

using AllowedCommands = std::map<std::string, std::vector<PermissionEntry>, std::less<>>;

class PermissionTable {
 public:
  // Derives the table from what the capability grants. Throws std::invalid_argument when the
  // capability names a module or permission the vocabulary lacks, or a pattern does not compile.
  PermissionTable(const PermissionVocabulary& vocabulary, const Capability& capability);

  // The entries that allow `command` for this window, web view and origin, in table order; nothing
  // when the call is refused. The entries live as long as the table.
  [[nodiscard]] std::optional<std::vector<const PermissionEntry*>> authorize(
      std::string_view command, std::string_view window, std::string_view webview, const CallOrigin& origin) const;

  // The same for a caller inside other pages (a frame): the entries that allow `command` for the
  // caller, and nothing unless some entry allows it for every page in `around` too. One lookup.
  [[nodiscard]] std::optional<std::vector<const PermissionEntry*>> authorize(
      std::string_view command, std::string_view window, std::string_view webview, const CallOrigin& origin,
      std::span<const CallOrigin> around) const;

  [[nodiscard]] const ScopeValues* module_scope(std::string_view module) const;
  [[nodiscard]] const ScopeValues* command_scope(std::uint64_t reference) const;

  [[nodiscard]] const AllowedCommands& allowed_commands() const { return allowed_; }
  [[nodiscard]] const std::set<std::string, std::less<>>& denied_commands() const { return denied_; }
  [[nodiscard]] const std::map<std::string, ScopeValues, std::less<>>& module_scopes() const { return module_scopes_; }

 private:
  void grant(const Capability& capability, const std::string& module, const Permission& permission);

  // Nothing writes after construction; the lock keeps each lookup whole should that ever change.
  mutable std::mutex mutex_;
  AllowedCommands allowed_;
  std::set<std::string, std::less<>> denied_;
  std::map<std::uint64_t, ScopeValues> command_scopes_;
  std::map<std::string, ScopeValues, std::less<>> module_scopes_;
};

}  // namespace velmora

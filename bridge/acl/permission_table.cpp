// Derives the permission table from vocabulary and capability, and decides calls against it.
#include "bridge/acl/permission_table.hpp"

#include <algorithm>
#include <stdexcept>

namespace velmora {
namespace {

// Resolves a capability's grants into a map from full command names to the entries that allow
// them, and answers calls from that map. The constructor looks up each grant in the vocabulary and
// passes its permissions to grant, which collects allowed and denied names; denied names are taken
// out at the end. authorize then tests page, window and web view against the entries of one
// command. A command that is not in the map is refused.
std::vector<LabelGlob> compile_globs(const std::vector<std::string>& patterns) {
  return {patterns.begin(), patterns.end()};
}

PermissionEntry entry_for(const Capability& capability, CallOrigin::Kind kind) {
  PermissionEntry entry;
  entry.context.kind = kind;
  entry.windows = compile_globs(capability.windows);
  entry.webviews = compile_globs(capability.webviews);
  return entry;
}

// Local first, then one entry per remote address pattern: the order `authorize` answers in.
std::vector<PermissionEntry> entries_for(const Capability& capability) {
  std::vector<PermissionEntry> entries;
  if (capability.local) entries.push_back(entry_for(capability, CallOrigin::Kind::local));
  for (const auto& url : capability.remote_urls) {
    entries.push_back(entry_for(capability, CallOrigin::Kind::remote));
    entries.back().context.pattern.emplace(url);
  }
  return entries;
}

bool context_matches(const ExecutionContext& context, const CallOrigin& origin) {
  if (context.kind != origin.kind) return false;
  if (context.kind == CallOrigin::Kind::local) return true;
  // A remote page whose address did not parse matches no pattern, so it is refused.
  return context.pattern && origin.url && context.pattern->matches(*origin.url);
}

bool any_matches(const std::vector<LabelGlob>& globs, std::string_view label) {
  // An empty list matches nothing, so a capability without web-view globs is decided by its window
  // globs alone.
  return std::any_of(globs.begin(), globs.end(), [&](const LabelGlob& glob) { return glob.matches(label); });
}

}  // namespace

PermissionTable::PermissionTable(const PermissionVocabulary& vocabulary, const Capability& capability) {
  for (const auto& ref : capability.permissions) {
    const ModuleVocabulary* module = vocabulary.module(ref.module);
    if (module == nullptr) throw std::invalid_argument("capability names an unknown module: " + ref.module);

    std::vector<const Permission*> permissions;
    // The set's name is tried before single permissions. A member missing from the module throws,
    // so a misspelt set stops construction instead of granting less.
    if (module->default_set && module->default_set->identifier == ref.identifier) {
      for (const auto& member : module->default_set->permissions) {
        const auto found = module->permissions.find(member);
        if (found == module->permissions.end()) {
          throw std::invalid_argument("set " + ref.module + ":" + ref.identifier + " names unknown " + member);
        }
        permissions.push_back(&found->second);
      }
    } else if (const auto found = module->permissions.find(ref.identifier); found != module->permissions.end()) {
      permissions.push_back(&found->second);
    } else {
      throw std::invalid_argument("capability names an unknown permission: " + ref.module + ":" + ref.identifier);
    }

    // A grant that names no command at all leaves its module an (empty) module-wide scope instead.
    if (permissions.empty()) module_scopes_.try_emplace(module->name);
    for (const Permission* permission : permissions) grant(capability, module->name, *permission);
  }
  // Denials are applied after all grants are in, so a deny wins whatever the order of the
  // references.
  for (const auto& name : denied_) allowed_.erase(name);
}

void PermissionTable::grant(const Capability& capability, const std::string& module, const Permission& permission) {
  for (const auto& command : permission.deny) denied_.insert("plugin:" + module + "|" + command);
  for (const auto& command : permission.allow) {
    // "emit_to" of "event" gets the key "plugin:event|emit_to". When a command is granted twice
    // the first entries stay; both times they would be built from the same capability.
    auto [slot, inserted] = allowed_.try_emplace("plugin:" + module + "|" + command);
    if (inserted) slot->second = entries_for(capability);
  }
}

std::optional<std::vector<const PermissionEntry*>> PermissionTable::authorize(std::string_view command,
                                                                               std::string_view window,
                                                                               std::string_view webview,
                                                                               const CallOrigin& origin) const {
  // With no surrounding pages the extra check has nothing to test. The lock is left to the other
  // overload, as one thread must not lock a std::mutex twice.
  return authorize(command, window, webview, origin, {});
}

std::optional<std::vector<const PermissionEntry*>> PermissionTable::authorize(
    std::string_view command, std::string_view window, std::string_view webview, const CallOrigin& origin,
    std::span<const CallOrigin> around) const {
  const std::lock_guard lock(mutex_);
  const auto found = allowed_.find(command);
  if (found == allowed_.end()) return std::nullopt;

  const auto allows = [&](const PermissionEntry& entry, const CallOrigin& page) {
    // Either the web view or the window may match, but the page must match in both cases.
    return context_matches(entry.context, page) && (any_matches(entry.webviews, webview) || any_matches(entry.windows, window));
  };
  std::vector<const PermissionEntry*> matching;
  for (const PermissionEntry& entry : found->second) {
    if (allows(entry, origin)) matching.push_back(&entry);
  }
  if (matching.empty()) return std::nullopt;
  // Each surrounding page needs some matching entry, not the caller's own: a remote frame in a
  // local page passes when the command has both a local and a remote entry that match.
  for (const CallOrigin& page : around) {
    if (std::ranges::none_of(found->second, [&](const PermissionEntry& entry) { return allows(entry, page); })) {
      return std::nullopt;
    }
  }
  return matching;
}

const ScopeValues* PermissionTable::module_scope(std::string_view module) const {
  const std::lock_guard lock(mutex_);
  const auto found = module_scopes_.find(module);
  // Null means no scope was recorded, which differs from a recorded scope with empty lists.
  return found == module_scopes_.end() ? nullptr : &found->second;
}

const ScopeValues* PermissionTable::command_scope(std::uint64_t reference) const {
  const std::lock_guard lock(mutex_);
  const auto found = command_scopes_.find(reference);
  return found == command_scopes_.end() ? nullptr : &found->second;
}

}  // namespace velmora

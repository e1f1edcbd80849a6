// The compiled-in permission vocabulary of the ten modules, and the rule that names permissions.
#include "bridge/acl/permission_vocabulary.hpp"

#include <algorithm>

namespace velmora {
namespace {

// Builds the list of modules, commands and permissions that grants are checked against.
// module_data holds the raw table; make_program_vocabulary walks it, derives an allow and a deny
// permission for each command through make_permission, and attaches a default set where the module
// has one. Sets refer to permissions by identifier, so those strings must match what
// permission_identifier produces. PermissionTable later finds a module with
// PermissionVocabulary::module and follows the identifiers from there.
struct ModuleData {
  std::string_view name;
  std::vector<std::string_view> commands;
  bool has_default_set;
  std::vector<std::string_view> default_members;
};

// Command lists in name order; "default" members in the order their sets list them.
const std::vector<ModuleData>& module_data() {
  // Commands are spelt with underscores, default members as finished identifiers with hyphens:
  // "emit_to" pairs with "allow-emit-to". A member without its command goes unnoticed here and
  // makes PermissionTable throw when that set is granted. An empty list after true, as for "menu",
  // is a set that grants no command; false, as for "shell", means there is no set to name.
  static const std::vector<ModuleData> modules = {
    {"app", {"app_hide", "app_show", "name", "shell_version", "version"}, true,
     {"allow-version", "allow-name", "allow-shell-version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}, true,
     {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}, true,
     {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
      "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
      "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
      "set_text", "text"},
     true, {}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"},
     true,
     {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname",
      "allow-extname", "allow-basename", "allow-is-absolute"}},
    {"resources", {"close"}, true, {"allow-close"}},
    {"shell", {"execute", "kill", "open", "spawn", "stdin_write"}, false, {}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
     true, {}},
    {"webview",
     {"create_webview", "create_webview_window", "internal_toggle_devtools", "print", "reparent",
      "set_webview_focus", "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
      "webview_position", "webview_size"},
     true, {"allow-webview-position", "allow-webview-size", "allow-internal-toggle-devtools"}},
    {"window",
     {"available_monitors", "center", "close", "create", "current_monitor", "cursor_position", "destroy", "hide",
      "inner_position", "inner_size", "internal_toggle_maximize", "is_closable", "is_decorated", "is_focused",
      "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable",
      "is_visible", "maximize", "minimize", "monitor_from_point", "outer_position", "outer_size",
      "primary_monitor", "request_user_attention", "scale_factor", "set_always_on_bottom", "set_always_on_top",
      "set_closable", "set_content_protected", "set_cursor_grab", "set_cursor_icon", "set_cursor_position",
      "set_cursor_visible", "set_decorations", "set_effects", "set_focus", "set_fullscreen", "set_icon",
      "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size", "set_minimizable",
      "set_position", "set_progress_bar", "set_resizable", "set_shadow", "set_size", "set_skip_taskbar",
      "set_title", "set_visible_on_all_workspaces", "show", "start_dragging", "start_resize_dragging", "theme",
      "title", "toggle_maximize", "unmaximize", "unminimize"},
     true,
     {"allow-scale-factor", "allow-inner-position", "allow-outer-position", "allow-inner-size",
      "allow-outer-size", "allow-is-fullscreen", "allow-is-minimized", "allow-is-maximized", "allow-is-focused",
      "allow-is-decorated", "allow-is-resizable", "allow-is-maximizable", "allow-is-minimizable",
      "allow-is-closable", "allow-is-visible", "allow-title", "allow-current-monitor", "allow-primary-monitor",
      "allow-monitor-from-point", "allow-available-monitors", "allow-cursor-position", "allow-theme",
      "allow-internal-toggle-maximize"}},
  };
  return modules;
}

// A verb other than "allow" yields a denying permission, so exactly one of the two lists gets the
// command.
Permission make_permission(std::string_view verb, std::string_view command) {
  const std::string name(command);
  Permission permission{permission_identifier(verb, command), {}, {}, {}};
  if (verb == "allow") {
    permission.description = "Enables the " + name + " command without any pre-configured scope.";
    // The list keeps the underscores, since PermissionTable builds the callable name from it; only
    // the identifier is hyphenated.
    permission.allow.push_back(name);
  } else {
    permission.description = "Denies the " + name + " command without any pre-configured scope.";
    permission.deny.push_back(name);
  }
  return permission;
}

}  // namespace

std::string permission_identifier(std::string_view verb, std::string_view command) {
  std::string identifier(verb);
  identifier.push_back('-');
  identifier.append(command);
  // Replacement starts after the verb and its hyphen: "allow" and "set_as_app_menu" give
  // "allow-set-as-app-menu".
  std::replace(identifier.begin() + static_cast<std::ptrdiff_t>(verb.size()) + 1, identifier.end(), '_', '-');
  return identifier;
}

PermissionVocabulary::PermissionVocabulary(std::vector<ModuleVocabulary> modules) : modules_(std::move(modules)) {}

const ModuleVocabulary* PermissionVocabulary::module(std::string_view name) const {
  const auto found = std::find_if(modules_.begin(), modules_.end(), [&](const auto& m) { return m.name == name; });
  // The pointer leads into modules_, so it is valid only while this vocabulary exists; null stands
  // for an unknown name, which PermissionTable turns into an exception.
  return found == modules_.end() ? nullptr : &*found;
}

PermissionVocabulary make_program_vocabulary() {
  std::vector<ModuleVocabulary> modules;
  for (const ModuleData& data : module_data()) {
    ModuleVocabulary module{std::string(data.name), {}, {}, std::nullopt};
    for (const auto command : data.commands) {
      module.commands.emplace_back(command);
      // Both verbs are made for every command, so a grant can name either: "close" of "resources"
      // yields "allow-close" and "deny-close".
      for (const auto verb : {"allow", "deny"}) {
        auto permission = make_permission(verb, command);
        // The key is copied before the permission is moved from: std::move is only a cast, and the
        // pair builds its first member before its second.
        module.permissions.emplace(permission.identifier, std::move(permission));
      }
    }
    // Without a set the field stays empty, and a grant must name single permissions, as the
    // program's capability does with "allow-open" for "shell".
    if (data.has_default_set) {
      module.default_set = PermissionSet{"default", "Default permissions for the plugin.",
                                         {data.default_members.begin(), data.default_members.end()}};
    }
    modules.push_back(std::move(module));
  }
  return PermissionVocabulary(std::move(modules));
}

}  // namespace velmora

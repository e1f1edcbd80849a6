// The compiled-in, immutable bundle that start-up assembles and hands to the window shell.
#pragma once

#include "config/app_config.hpp"
#include "config/package_info.hpp"
#include "bridge/acl/permission_table.hpp"
#include "frontend/asset_store.hpp"
#include "resources/window_icon.hpp"

#include <memory>

namespace velmora {

// Made once, before the window shell starts, from constants alone; nothing changes it afterwards,
// so every part of the program reads it without a lock.
struct AppContext {
  const AppConfig& config;
  AssetStore assets;
  WindowIcon default_window_icon;
  PackageInfo package_info;
  std::shared_ptr<const PermissionTable> permissions;
};

}  // namespace velmora

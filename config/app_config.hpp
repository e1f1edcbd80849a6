// The application's description of itself: one compiled-in, read-only configuration record.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace velmora {

// One window of the application, with its web view. Lengths are logical pixels.
struct WindowConfig {
  std::string label;
  std::string url;  // a path into the embedded asset store, or an external address
  std::optional<std::string> userAgent;
  bool dragDropEnabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> minWidth;
  std::optional<double> minHeight;
  std::optional<double> maxWidth;
  std::optional<double> maxHeight;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title;
  bool fullscreen = false;
  bool focus = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool alwaysOnBottom = false;
  bool alwaysOnTop = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  std::optional<std::string> theme;  // "light" or "dark"; absent follows the system
  std::string titleBarStyle = "visible";
  bool hiddenTitle = false;
  bool acceptFirstMouse = false;
  std::optional<std::string> tabbingIdentifier;
  std::optional<std::string> additionalBrowserArgs;
  bool shadow = true;
  std::optional<std::string> windowEffects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxyUrl;
  bool zoomHotkeysEnabled = false;
};

struct FileAssetAccess {
  bool enabled = false;
  std::vector<std::string> scope;
};

struct SecurityConfig {
  std::optional<std::string> contentPolicy;     // absent: no policy header, no nonces
  std::optional<std::string> devContentPolicy;
  bool freezeObjectPrototype = false;
  bool disablePolicyRewriting = false;
  FileAssetAccess fileAssetAccess;
  std::optional<std::string> isolation;         // absent: calls go straight to the bridge
  std::vector<std::string> capabilityList;      // empty: every compiled-in capability applies
};

struct AppSettings {
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  bool exposeGlobalApi = false;
  std::optional<std::string> notificationIcon;
};

// Carried for the record; the running program never acts on these.
struct BuildConfig {
  std::optional<std::string> buildRunner;
  std::optional<std::string> devServerUrl;
  std::optional<std::string> webContentDir;
  std::optional<std::string> preDevCommand;
  std::optional<std::string> preBuildCommand;
  std::optional<std::string> prePackageCommand;
  std::optional<std::vector<std::string>> buildFeatures;
};

struct PackagingConfig {
  std::vector<std::string> icons;
  std::string runtimeInstallMode;
};

struct AppConfig {
  std::optional<std::string> displayName;
  std::optional<std::string> version;
  std::string identifier;
  AppSettings app;
  BuildConfig build;
  PackagingConfig packaging;
  nlohmann::json moduleSettings;  // module name -> that module's settings
};

// The compiled-in configuration; it lives for the whole process and nothing writes to it.
const AppConfig& app_config();

}  // namespace velmora

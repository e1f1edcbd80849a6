// The values of the compiled-in configuration record.
#include "config/app_config.hpp"

namespace velmora {
namespace {

WindowConfig main_window() {
  WindowConfig window;
  window.label = "main";
  window.url = "index.html";
  window.title = "Радио «Велмора»";
  window.width = 800;
  window.height = 600;
  window.maximized = true;
  // Every other field keeps its default: resizable, decorated, focused, in the taskbar,
  // persistent profile, no proxy, zoom shortcuts off, file drops taken by the host.
  return window;
}

AppConfig make_app_config() {
  AppConfig config;
  config.displayName = "Velmora Radio";
  config.version = VELMORA_VERSION;
  config.identifier = "qz.velmora.radio";
  config.app.windows = {main_window()};
  config.app.exposeGlobalApi = true;
  config.build.devServerUrl = "http://localhost:1420/";
  config.build.webContentDir = "../dist";
  config.packaging.icons = {"icons/32x32.png", "icons/512x512.png", "icons/icon.ico"};
  config.packaging.runtimeInstallMode = "evergreenBootstrapper";
  config.moduleSettings = {{"shell", {{"open", true}}}};
  return config;
}

}  // namespace

const AppConfig& app_config() {
  static const AppConfig config = make_app_config();
  return config;
}

}  // namespace velmora

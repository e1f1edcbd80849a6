// The application module's three queries; they take no arguments and cannot fail.
#include "modules/app/app_module.hpp"

namespace velmora {

AppModule::AppModule(const PackageInfo& package) : name_(package.name), version_(version_text(package.version)) {}

bool AppModule::handle(CommandCall& call, Responder& responder) {
  if (call.cmd == "name") {
    responder.resolve(name_);
  } else if (call.cmd == "version") {
    responder.resolve(version_);
  } else if (call.cmd == "shell_version") {
    responder.resolve(kWindowShellVersion);
  } else {
    // app_hide and app_show concern the macOS application menu; the table refuses them anyway.
    return false;
  }
  return true;
}

}  // namespace velmora

// The Windows window shell, for now without windows: the WebView2 backend is still to come, so
// the first turn of the loop reports that the main window cannot be set up, and start-up ends as
// it would on a machine without a usable WebView2 runtime.
#include "bridge/key/invoke_key.hpp"
#include "shell/window_shell.hpp"

#include <exception>
#include <string>
#include <utility>

namespace velmora {
namespace {

class Win32WindowShell final : public WindowShell {
 public:
  Win32WindowShell(std::string invoke_key, AppRegistrations registrations)
      : invoke_key_(std::move(invoke_key)), registrations_(std::move(registrations)) {}

 private:
  RunOutcome run_impl() override {
    return {"this build has no WebView2 window shell yet, so the main window and its web view cannot be created"};
  }

  std::string invoke_key_;
  AppRegistrations registrations_;
};

}  // namespace

BuildResult build_window_shell(const AppContext&, AppRegistrations registrations) {
  // The run's invoke key is made while the application is built, as on every platform, so a
  // secure random source that fails is already fatal here.
  try {
    return std::make_unique<Win32WindowShell>(make_invoke_key(), std::move(registrations));
  } catch (const std::exception& failure) {
    return std::string(failure.what());
  }
}

}  // namespace velmora

// A bridge assembled as at start-up (real table, classifier, opener module), with a recording opener.
#pragma once

#include "recording_opener.hpp"
#include "settlement.hpp"

#include "bridge/acl/capability.hpp"
#include "bridge/acl/permission_table.hpp"
#include "bridge/app_modules.hpp"
#include "bridge/dispatch/app_command.hpp"
#include "bridge/dispatch/command_bridge.hpp"

#include <memory>
#include <string>
#include <vector>

namespace velmora::testing {

// Puts together a real command bridge for the tests. The constants fix one key, one station host
// and three pages; make_call turns them into a call, and BridgeUnderTest sends it through
// dispatch_call and hands back the replies. The bridge is built with the same key that make_call
// fills in, so a call passes the key check unless a test gives another.
inline constexpr std::string_view kTestStationHost = "velmora.radio";
inline constexpr std::string_view kTestKey = "Kq4#x!2vR^p9[Lm@0z.w";
inline const std::string kStartPage = "velmora://localhost/index.html";
inline const std::string kStationPage = "https://velmora.radio/schedule?day=1#now";
inline const std::string kOtherSite = "https://evil.example/";

// kStationPage must stay on the host used here, or the tests' station calls lose their grants.
inline std::shared_ptr<const PermissionTable> make_test_table() {
  return std::make_shared<const PermissionTable>(make_program_vocabulary(),
                                                 make_program_capability(kTestStationHost));
}

// Same scheme and host as kStartPage; change both together.
inline OriginClassifier make_test_classifier() { return OriginClassifier("velmora://localhost"); }

// A call from the main window's web view, carrying the test key unless told otherwise.
inline CommandCall make_call(std::string cmd, Payload payload, const std::string& page = kStartPage,
                             std::string_view key = kTestKey) {
  // The addresses of the top and enclosing pages stay at their defaults; tests about frames set
  // them afterwards.
  CommandCall call;
  call.cmd = std::move(cmd);
  call.payload = std::move(payload);
  call.invoke_key = std::string(key);
  call.page_address = page;
  call.window_label = "main";
  call.webview_label = "main";
  return call;
}

struct BridgeUnderTest {
  // Declared before the bridge: members are built in this order, and the bridge's initializer
  // already reads the opener.
  RecordingOpener opener;
  CommandBridge bridge;

  explicit BridgeUnderTest(std::vector<std::shared_ptr<CommandModule>> extra_modules = {})
      : bridge(std::string(kTestKey), make_test_table(), make_test_classifier(),
               assemble(std::move(extra_modules), opener), app_commands()) {}

  // Dispatches one call from the main window and returns what it settled with.
  Settlements dispatch(std::string cmd, Payload payload, const std::string& page = kStartPage,
                       std::string_view key = kTestKey) const {
    CommandCall call = make_call(std::move(cmd), std::move(payload), page, key);
    Settlements settlements;
    bridge.dispatch_call(call, settlements.responder());
    return settlements;
  }

 private:
  // The program's own modules go in first, then the extra ones in the order given.
  static ModuleRegistry assemble(std::vector<std::shared_ptr<CommandModule>> extra, const RecordingOpener& opener) {
    auto modules = make_app_module_registry({{"shell", {{"open", true}}}}, opener.opener());
    for (auto& module : extra) modules.add(std::move(module));
    return modules;
  }
};

}  // namespace velmora::testing

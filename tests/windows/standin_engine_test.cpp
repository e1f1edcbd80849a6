// The real program with a stand-in engine beside it (standin/WebView2Loader.dll): its window as
// Windows sees it, and its dealings with the engine as the stand-in recorded them.
#include "program_run.hpp"
#include "windows_text.hpp"

#include "frontend/embedded_assets.hpp"
#include "velmora/station.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr wchar_t kTitle[] = L"Радио «Велмора»";

std::wstring standin_program() {
  wchar_t full_path[MAX_PATH];
  GetFullPathNameW(testing::widen(VELMORA_STANDIN_PROGRAM_PATH).c_str(), MAX_PATH, full_path, nullptr);
  return full_path;
}

std::string fresh_record_path(const char* name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::string path = testing::narrow(folder) + name;
  DeleteFileW(testing::widen(path).c_str());
  return path;
}

std::vector<nlohmann::json> read_record(const std::string& path) {
  std::vector<nlohmann::json> entries;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) entries.push_back(nlohmann::json::parse(line, nullptr, false));
  }
  return entries;
}

std::vector<nlohmann::json> events(const std::vector<nlohmann::json>& record, const std::string& kind) {
  std::vector<nlohmann::json> found;
  for (const nlohmann::json& entry : record) {
    if (entry.value("event", "") == kind) found.push_back(entry);
  }
  return found;
}

// Polls the record until `kind` appears; the program's first start under Wine is slow.
std::vector<nlohmann::json> wait_for(const std::string& path, const std::string& kind) {
  for (int tries = 0; tries < 1200; ++tries) {
    std::vector<nlohmann::json> record = read_record(path);
    if (!events(record, kind).empty()) return record;
    Sleep(100);
  }
  return read_record(path);
}

void set_environment(const char* name, const std::string& value) {
  SetEnvironmentVariableW(testing::widen(name).c_str(), value.empty() ? nullptr : testing::widen(value).c_str());
}

nlohmann::json reply_to(const std::vector<nlohmann::json>& record, std::uint32_t id) {
  for (const nlohmann::json& posted : events(record, "posted")) {
    if (posted["json"].value("velmoraReply", 0u) == id) return posted;
  }
  return nullptr;
}

// The resolved value of the call `id`, or the text it was refused with as {"refused": text}.
nlohmann::json answer(const std::vector<nlohmann::json>& record, std::uint32_t id) {
  const nlohmann::json reply = reply_to(record, id);
  if (reply.is_null()) return {{"unanswered", id}};
  const nlohmann::json body = nlohmann::json::parse(reply["json"]["body"].get<std::string>(), nullptr, false);
  return reply["json"]["kind"] == 0 ? body : nlohmann::json{{"refused", body}};
}

// The scripts the shell ran in pages: event deliveries, or the others (console entries).
std::vector<nlohmann::json> executed_scripts(const std::vector<nlohmann::json>& record, bool deliveries) {
  std::vector<nlohmann::json> found;
  for (const nlohmann::json& entry : events(record, "executed")) {
    const bool delivery = entry["script"].get<std::string>().find("__VELMORA_EVENT_INTERNALS__") != std::string::npos;
    if (delivery == deliveries) found.push_back(entry);
  }
  return found;
}

// The user's app mode, set for one test in the Wine prefix's registry and put back after it.
class AppModeSetting {
 public:
  explicit AppModeSetting(DWORD light) {
    DWORD size = sizeof previous_;
    had_value_ = RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_DWORD, nullptr, &previous_, &size) ==
                 ERROR_SUCCESS;
    RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &light, sizeof light);
  }
  AppModeSetting(const AppModeSetting&) = delete;
  AppModeSetting& operator=(const AppModeSetting&) = delete;
  ~AppModeSetting() {
    if (had_value_) {
      RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &previous_, sizeof previous_);
    } else {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue);
    }
  }

 private:
  static constexpr wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  static constexpr wchar_t kValue[] = L"AppsUseLightTheme";
  DWORD previous_ = 1;
  bool had_value_ = false;
};

class StandInEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test has its own program and record; the program runs once per user, so the tests
    // take turns (their resource lock).
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    record_path_ = fresh_record_path(("velmora-standin-" + name + ".jsonl").c_str());
    set_environment("VELMORA_STANDIN_RECORD", record_path_);
    set_environment("VELMORA_STANDIN_STATION", std::string(kStationUrl));
  }
  void TearDown() override {
    // The engine never calls a handler of the shell inside another.
    const std::vector<nlohmann::json> nested = events(read_record(record_path_), "nested_handlers");
    EXPECT_TRUE(nested.empty()) << nlohmann::json(nested).dump();
    set_environment("VELMORA_STANDIN_RECORD", "");
    set_environment("VELMORA_STANDIN_STATION", "");
    set_environment("VELMORA_STANDIN_FAIL", "");
    set_environment("VELMORA_STANDIN_SCENARIO", "");
    set_environment("VELMORA_STANDIN_RUNTIME", "");
  }
  // The program through the stand-in's whole scenario, its window then closed: the record.
  std::vector<nlohmann::json> play_scenario() {
    // A record of its own: a test may play the scenario more than once.
    DeleteFileW(testing::widen(record_path_).c_str());
    testing::ProgramRun program(standin_program());
    EXPECT_TRUE(program.started());
    std::vector<nlohmann::json> record = wait_for(record_path_, "done");
    EXPECT_FALSE(events(record, "done").empty()) << "the stand-in played its scenario";
    PostMessageW(testing::window_titled(kTitle, program.process_id()), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.wait(60'000));
    standard_error_ = program.standard_error();
    std::erase(standard_error_, '\r');
    return record;
  }

  std::string record_path_;
  // What the program wrote to standard error in the last play_scenario, lines ending in LF.
  std::string standard_error_;
};

TEST_F(StandInEngine, TheWindowIsMaximizedWithItsTitleIconAndRestoredSizeAndClosingItEndsTheRunWithZero) {
  testing::ProgramRun program(standin_program());
  ASSERT_TRUE(program.started());
  const std::vector<nlohmann::json> record = wait_for(record_path_, "done");
  ASSERT_FALSE(events(record, "done").empty()) << "the stand-in played its scenario";

  HWND window = testing::window_titled(kTitle, program.process_id());
  ASSERT_NE(window, nullptr) << "a window titled " << testing::narrow(kTitle);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(IsZoomed(window)) << "shown maximized";

  // Restored, the window's client area is 800 x 600 logical pixels; at 96 DPI, pixels.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  ASSERT_TRUE(GetWindowPlacement(window, &placement));
  const UINT dpi = GetDpiForWindow(window);
  RECT expected{0, 0, MulDiv(800, static_cast<int>(dpi), 96), MulDiv(600, static_cast<int>(dpi), 96)};
  AdjustWindowRectExForDpi(&expected, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), dpi);
  EXPECT_EQ(dpi, 96u);
  EXPECT_EQ(placement.rcNormalPosition.right - placement.rcNormalPosition.left, expected.right - expected.left);
  EXPECT_EQ(placement.rcNormalPosition.bottom - placement.rcNormalPosition.top, expected.bottom - expected.top);

  // The title bar's icon is the 256 x 256 default window icon; no large icon of its own. Wine
  // keeps icons per process, so the stand-in looks from inside the program.
  const nlohmann::json controller = events(record, "create_controller").at(0);
  EXPECT_EQ(controller["small_icon_width"], 256);
  EXPECT_EQ(controller["large_icon"], false);

  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(program.wait(60'000));
  EXPECT_EQ(program.exit_code(), 0u) << program.standard_error();
  EXPECT_EQ(testing::windows_titled(kTitle, program.process_id()), 0);
  EXPECT_FALSE(events(read_record(record_path_), "closed").empty()) << "the web view was closed with its window";
}

// The user's first preferred UI language ("en-US"), or "en" where the system names none.
std::string first_preferred_ui_language() {
  ULONG count = 0;
  ULONG size = 0;
  std::wstring names;
  if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) && size > 1) {
    names.resize(size);
    GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size);
  }
  const std::wstring first = names.c_str();
  return first.empty() ? "en" : testing::narrow(first);
}

TEST_F(StandInEngine, TheShellAsksTheEngineForWhatTheProgramNeeds) {
  testing::ProgramRun program(standin_program());
  ASSERT_TRUE(program.started());
  const std::vector<nlohmann::json> record = wait_for(record_path_, "done");
  ASSERT_FALSE(events(record, "done").empty());
  PostMessageW(testing::window_titled(kTitle, program.process_id()), WM_CLOSE, 0, 0);
  ASSERT_TRUE(program.wait(60'000));

  // The environment: the loader's own choice of runtime, our data folder, two switches.
  const nlohmann::json environment = events(record, "create_environment").at(0);
  EXPECT_TRUE(environment["browser_folder"].is_null());
  EXPECT_THAT(environment["user_data_folder"].get<std::string>(), ::testing::EndsWith("\\qz.velmora.radio"));
  EXPECT_EQ(environment["browser_arguments"],
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required");
  // The engine asks sites in the user's first preferred UI language, which this prefix also tells us.
  EXPECT_EQ(environment["language"], first_preferred_ui_language());
  EXPECT_EQ(environment["apartment"], "single") << "COM is apartment-threaded on the main thread";
  // The taskbar's id, the installer's shortcut's, set before any window exists. Wine keeps no such
  // id (its GetCurrentProcessExplicitAppUserModelID answers E_NOTIMPL); Windows reports it.
  if (environment["app_user_model_id"] != "<none>") {
    EXPECT_EQ(environment["app_user_model_id"], "qz.velmora.radio");
  }
  EXPECT_EQ(environment["main_window_exists"], false);

  EXPECT_EQ(events(record, "create_controller").at(0)["parent_is_window"], true);
  EXPECT_EQ(events(record, "zoom_control").at(0)["enabled"], false);
  EXPECT_EQ(events(record, "external_drop").at(0)["allowed"], true) << "the drop script takes files for the host";
  EXPECT_EQ(events(record, "dev_tools").at(0)["enabled"], false);
  EXPECT_EQ(events(record, "filter").at(0)["uri"], "http://velmora.*");

  // Every document-start script is registered, for the top-level document only, before the
  // first navigation, which goes to the private origin.
  std::size_t first_navigation = 0;
  std::size_t last_script = 0;
  for (std::size_t at = 0; at < record.size(); ++at) {
    const std::string kind = record[at].value("event", "");
    if (kind == "script") last_script = at;
    if (kind == "navigate" && first_navigation == 0) first_navigation = at;
  }
  const std::vector<nlohmann::json> scripts = events(record, "script");
  ASSERT_EQ(scripts.size(), 7u) << "the bridge with its transport, the global API object, the event listeners, "
                                   "the drag regions, the link interception, the drop script, the stream keeper";
  for (std::size_t at = 0; at + 1 < scripts.size(); ++at) {
    EXPECT_THAT(scripts[at]["source"].get<std::string>(), HasSubstr("if (window === window.top) {"));
  }
  EXPECT_THAT(scripts.back()["source"].get<std::string>(), HasSubstr("velmoraKeeperKey")) << "the keeper guards itself";
  EXPECT_THAT(scripts[0]["source"].get<std::string>(), HasSubstr("__VELMORA_INTERNALS__"));
  EXPECT_THAT(scripts[0]["source"].get<std::string>(), HasSubstr("window.chrome.webview"));
  EXPECT_LT(last_script, first_navigation);
  EXPECT_EQ(events(record, "navigate").at(0)["uri"], "http://velmora.localhost");
  EXPECT_EQ(events(record, "navigation").at(0)["uri"], "http://velmora.localhost/") << "as the engine reports it";
  EXPECT_EQ(events(record, "navigate").size(), 1u) << "nothing failed, so no page of the shell's followed";
}

TEST_F(StandInEngine, ThePrivateOriginIsServedFromTheStoreAndNothingElseIs) {
  testing::ProgramRun program(standin_program());
  ASSERT_TRUE(program.started());
  const std::vector<nlohmann::json> record = wait_for(record_path_, "done");
  PostMessageW(testing::window_titled(kTitle, program.process_id()), WM_CLOSE, 0, 0);
  ASSERT_TRUE(program.wait(60'000));

  const AssetStore store = make_embedded_asset_store();
  const std::vector<nlohmann::json> responses = events(record, "response");
  ASSERT_EQ(responses.size(), 2u);
  const nlohmann::json& page = responses[0]["response"];
  EXPECT_EQ(page["status"], 200);
  EXPECT_EQ(page["reason"], "OK");
  EXPECT_EQ(page["body"], store.get("/index.html").value());
  // The start page alone also carries the hint that has the engine connect to the station early.
  EXPECT_EQ(page["headers"], "Access-Control-Allow-Origin: http://velmora.localhost\r\nContent-Type: text/html\r\n"
                             "Link: <" + std::string(kStationUrl) + ">; rel=preconnect");
  const nlohmann::json& script = responses[1]["response"];
  EXPECT_THAT(script["headers"].get<std::string>(), Not(HasSubstr("Link:")));
  EXPECT_EQ(script["body"], store.get("/assets/index-DdG3jFR9.js").value()) << "the query is ignored";
  EXPECT_THAT(script["headers"].get<std::string>(), HasSubstr("Content-Type: text/javascript"));
  EXPECT_EQ(events(record, "unfiltered").at(0)["uri"], "https://elsewhere.example/index.html");
}

// A runtime with ICoreWebView2_22 gets the filter with the document source kind, and a frame of
// another site then reaches the private origin too; an older runtime gets the first filter call.
TEST_F(StandInEngine, ThePrivateOriginIsFilteredForEveryFrameWhereTheRuntimeCan) {
  struct Case {
    const char* runtime;
    bool with_source_kinds;
  };
  for (const Case& each : {Case{"", true}, Case{"before-22", false}}) {
    set_environment("VELMORA_STANDIN_RUNTIME", each.runtime);
    const std::vector<nlohmann::json> record = play_scenario();
    set_environment("VELMORA_STANDIN_RUNTIME", "");
    const std::vector<nlohmann::json> filters = events(record, "filter");
    ASSERT_EQ(filters.size(), 1u) << each.runtime;
    EXPECT_EQ(filters[0]["uri"], "http://velmora.*");
    EXPECT_EQ(filters[0]["context"], 0) << "COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL";
    EXPECT_EQ(filters[0].contains("source_kinds"), each.with_source_kinds) << each.runtime;
    if (each.with_source_kinds) {
      EXPECT_EQ(filters[0]["source_kinds"], 1) << "COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT";
    }
    const std::vector<nlohmann::json> frame = events(record, "frame_response");
    EXPECT_EQ(frame.size(), each.with_source_kinds ? 1u : 0u) << each.runtime;
    if (!frame.empty()) {
      EXPECT_EQ(frame[0]["response"]["status"], 200) << "answered from the store";
    }
    // The start page itself is served either way.
    EXPECT_EQ(events(record, "response").size(), 2u) << each.runtime;
  }
}

TEST_F(StandInEngine, CallsAreAnsweredOnlyToTheCallingPageWithTheCallerTheEngineReported) {
  testing::ProgramRun program(standin_program());
  ASSERT_TRUE(program.started());
  const std::vector<nlohmann::json> record = wait_for(record_path_, "done");
  PostMessageW(testing::window_titled(kTitle, program.process_id()), WM_CLOSE, 0, 0);
  ASSERT_TRUE(program.wait(60'000));

  // The start page's greet is resolved, to the start page.
  const nlohmann::json greeting = reply_to(record, 10);
  ASSERT_FALSE(greeting.is_null());
  EXPECT_EQ(greeting["to"], "http://velmora.localhost/");
  EXPECT_EQ(greeting["json"]["kind"], 0);
  EXPECT_THAT(greeting["json"]["body"].get<std::string>(), ::testing::StartsWith("\"Hello, Ada! "));
  // A wrong key, or the key elsewhere than first, gets nothing; a message with the key that is no
  // call gets a console entry on its page.
  EXPECT_TRUE(reply_to(record, 20).is_null());
  EXPECT_TRUE(reply_to(record, 21).is_null());
  const std::vector<nlohmann::json> console = executed_scripts(record, false);
  ASSERT_EQ(console.size(), 1u);
  EXPECT_THAT(console[0]["script"].get<std::string>(), HasSubstr("JSON error: "));
  // A call above the size of any call is answered, unread, with the limit.
  EXPECT_THAT(answer(record, 95).value("refused", ""), HasSubstr("more than the limit of "));

  // The station may call the opener (the scope then refuses the address); another site may not.
  const nlohmann::json station = reply_to(record, 30);
  ASSERT_FALSE(station.is_null());
  EXPECT_EQ(station["to"], std::string(kStationUrl));
  EXPECT_EQ(station["json"]["kind"], 1);
  EXPECT_THAT(station["json"]["body"].get<std::string>(), HasSubstr("failed regex validation"));
  const nlohmann::json elsewhere = reply_to(record, 40);
  ASSERT_FALSE(elsewhere.is_null());
  EXPECT_EQ(elsewhere["to"], "https://elsewhere.example/");
  EXPECT_EQ(elsewhere["json"]["body"], "\"Command plugin:shell|open not allowed by ACL\"");

  // A frame's messages reach only handlers of its frame, and the shell registers none.
  EXPECT_EQ(events(record, "frame_message").at(0)["delivered"], false);
  EXPECT_TRUE(reply_to(record, 90).is_null());
}

TEST_F(StandInEngine, ModuleCommandsAreAnsweredFromTheProgramAndItsRealWindow) {
  const AppModeSetting dark(0);
  testing::ProgramRun program(standin_program());
  ASSERT_TRUE(program.started());
  const std::vector<nlohmann::json> record = wait_for(record_path_, "done");
  ASSERT_FALSE(events(record, "done").empty());
  HWND window = testing::window_titled(kTitle, program.process_id());
  ASSERT_NE(window, nullptr);

  // The window as Windows shows it to another program; it has not changed since the page asked.
  RECT client{};
  RECT frame{};
  POINT origin{0, 0};
  POINT cursor{};
  ASSERT_TRUE(GetClientRect(window, &client) && GetWindowRect(window, &frame) && ClientToScreen(window, &origin));
  ASSERT_TRUE(GetCursorPos(&cursor));
  MONITORINFOEXW screen{};
  screen.cbSize = sizeof screen;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &screen));
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(program.wait(60'000));

  // On a dark desktop the view's background before its first paint is dark too, not white; once
  // the station's site commits a page, white again, for pages written against it.
  const std::vector<nlohmann::json> backdrops = events(record, "default_background");
  ASSERT_EQ(backdrops.size(), 2u) << nlohmann::json(backdrops).dump();
  EXPECT_EQ(backdrops[0]["rgb"], (nlohmann::json{32, 32, 32}));
  EXPECT_EQ(backdrops[1]["rgb"], (nlohmann::json{255, 255, 255}));
  EXPECT_EQ(answer(record, 50), "Velmora Radio");
  EXPECT_EQ(answer(record, 51), testing::narrow(kTitle));
  EXPECT_EQ(answer(record, 52), true) << "is_maximized: shown maximized";
  EXPECT_EQ(answer(record, 53), true) << "is_visible";
  EXPECT_EQ(answer(record, 54), true) << "is_decorated";
  EXPECT_EQ(answer(record, 55), 1.0) << "scale_factor at 96 DPI";
  EXPECT_EQ(answer(record, 56), (nlohmann::json{{"width", client.right}, {"height", client.bottom}}));
  EXPECT_EQ(answer(record, 57),
            (nlohmann::json{{"width", frame.right - frame.left}, {"height", frame.bottom - frame.top}}));
  EXPECT_EQ(answer(record, 58), (nlohmann::json{{"x", origin.x}, {"y", origin.y}}));
  EXPECT_EQ(answer(record, 59), "dark") << "the app mode in the registry";
  const nlohmann::json monitor = {
      {"name", testing::narrow(screen.szDevice)},
      {"position", {{"x", screen.rcMonitor.left}, {"y", screen.rcMonitor.top}}},
      {"size", {{"width", screen.rcMonitor.right - screen.rcMonitor.left},
                {"height", screen.rcMonitor.bottom - screen.rcMonitor.top}}},
      {"scale_factor", 1.0}};
  EXPECT_EQ(answer(record, 60), monitor) << "current_monitor";
  const nlohmann::json all = answer(record, 70);
  ASSERT_TRUE(all.is_array()) << all;
  EXPECT_THAT(all.get<std::vector<nlohmann::json>>(), ::testing::Contains(monitor)) << "available_monitors";
  EXPECT_EQ(answer(record, 71), (nlohmann::json{{"x", cursor.x}, {"y", cursor.y}})) << "cursor_position";
  EXPECT_EQ(answer(record, 72), (nlohmann::json{{"refused", "window not found: no window has the label `elsewhere`"}}));
  // Bytes cross the message channel as base64 both ways.
  EXPECT_EQ(answer(record, 84), 1) << "image|new from raw bytes, width and height in the headers";
  const nlohmann::json pixels = reply_to(record, 86);
  ASSERT_FALSE(pixels.is_null());
  EXPECT_EQ(pixels["json"]["kind"], 2);
  EXPECT_EQ(pixels["json"]["body"], "AQIDBA==");
}

TEST_F(StandInEngine, AnEventReachesTheListeningPagesDispatcherIntactAndNotTheNextDocument) {
  const std::vector<nlohmann::json> record = play_scenario();

  EXPECT_TRUE(answer(record, 80).is_number_unsigned()) << "listen answers the listener's id: " << answer(record, 80);
  EXPECT_TRUE(answer(record, 81).is_null()) << answer(record, 81);
  EXPECT_TRUE(answer(record, 82).is_null()) << "an event nobody hears is no failure: " << answer(record, 82);

  // One delivery: the station's page, a new document, does not hear the start page's listener.
  const std::vector<nlohmann::json> deliveries = executed_scripts(record, true);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0]["in"], "http://velmora.localhost/");

  // The page's dispatcher is called with one argument, a string literal holding the event's text,
  // so nothing of the payload became script; ASCII only, so no line separator breaks the script.
  const std::string script = deliveries[0]["script"];
  EXPECT_THAT(script, ::testing::StartsWith("((message) => {\n"));
  EXPECT_THAT(script, HasSubstr("events.dispatch(message);"));
  const std::size_t call = script.rfind("\n})(");
  ASSERT_NE(call, std::string::npos);
  ASSERT_THAT(script, ::testing::EndsWith(");"));
  const std::string literal = script.substr(call + 4, script.size() - call - 6);
  EXPECT_TRUE(std::all_of(literal.begin(), literal.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) << literal;
  const nlohmann::json text = nlohmann::json::parse(literal, nullptr, false);
  ASSERT_TRUE(text.is_string()) << literal;
  const nlohmann::json message = nlohmann::json::parse(text.get<std::string>(), nullptr, false);
  EXPECT_EQ(message["event"], "now-playing");
  EXPECT_EQ(message["handler"], 7);
  const nlohmann::json sent = events(record, "emitting").at(0)["payload"];
  EXPECT_EQ(message["payload"], sent);
  EXPECT_THAT(sent["title"].get<std::string>(), HasSubstr("\"Ода\" \\ </script>"));
  EXPECT_THAT(sent["title"].get<std::string>(), HasSubstr("\u2028\u2029"));
}

TEST_F(StandInEngine, NoSecondWindowNoDownloadAndNoDroppedFileReplacesThePage) {
  testing::ProgramRun program(standin_program());
  ASSERT_TRUE(program.started());
  const std::vector<nlohmann::json> record = wait_for(record_path_, "done");
  PostMessageW(testing::window_titled(kTitle, program.process_id()), WM_CLOSE, 0, 0);
  ASSERT_TRUE(program.wait(60'000));

  for (const nlohmann::json& request : events(record, "new_window")) {
    EXPECT_EQ(request["handled"], true) << request;
    EXPECT_EQ(request["opened_window"], false) << request;
  }
  EXPECT_EQ(events(record, "download").at(0)["cancelled"], true);
  EXPECT_THAT(program.standard_error(), ::testing::Not(HasSubstr("refused to hand the download")))
      << "a download of the station's, clicked, is handed over";
  const nlohmann::json dropped = events(record, "navigation").back();
  EXPECT_THAT(dropped["uri"].get<std::string>(), ::testing::StartsWith("file:"));
  EXPECT_EQ(dropped["cancelled"], true);
  EXPECT_EQ(events(record, "navigation").at(0)["cancelled"], false) << "the station's page is not refused";
}

// A failed creation of the web view is tried once more from a new environment, unless the engine
// says the profile is in use with other options; a second failure ends the run with 101.
TEST_F(StandInEngine, AFailedWebViewIsTriedOnceMoreUnlessTheEngineSaysNotToThenTheRunEndsWith101) {
  const struct {
    const char* failure;
    std::size_t environments;
    const char* error;  // empty: the program runs
  } kCases[] = {
      {"controller-invalid-state", 1, "the engine could not create the web view (HRESULT 0x8007139F)"},
      {"controller", 2, "the engine could not create the web view (HRESULT 0x8000FFFF)"},
      {"controller-once", 2, ""},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.failure);
    DeleteFileW(testing::widen(record_path_).c_str());
    set_environment("VELMORA_STANDIN_FAIL", each.failure);
    testing::ProgramRun program(standin_program());
    ASSERT_TRUE(program.started());
    if (std::string(each.error).empty()) {
      EXPECT_FALSE(events(wait_for(record_path_, "done"), "done").empty()) << "the second try gave the web view";
      PostMessageW(testing::window_titled(kTitle, program.process_id()), WM_CLOSE, 0, 0);
      ASSERT_TRUE(program.wait(60'000));
      EXPECT_EQ(program.exit_code(), 0u) << program.standard_error();
    } else {
      ASSERT_TRUE(program.wait(60'000));
      EXPECT_EQ(program.exit_code(), 101u);
      EXPECT_THAT(program.standard_error(), HasSubstr(std::string("Failed to setup app: ") + each.error));
      EXPECT_EQ(testing::windows_titled(kTitle, program.process_id()), 0);
    }
    EXPECT_EQ(events(read_record(record_path_), "create_environment").size(), each.environments);
  }
}

// Polls the record until it holds more than `count` entries of `kind`.
std::vector<nlohmann::json> wait_for_more(const std::string& path, const std::string& kind, std::size_t count) {
  for (int tries = 0; tries < 300; ++tries) {
    std::vector<nlohmann::json> record = read_record(path);
    if (events(record, kind).size() > count) return record;
    Sleep(100);
  }
  return read_record(path);
}

// The engine's child window learns nothing of its top-level window by itself: the keyboard focus
// goes into the page once the web view exists and whenever the window gets it back, moves are
// reported, and the view is hidden while the window is minimized.
TEST_F(StandInEngine, TheEngineFollowsTheWindowsFocusMovesAndMinimizing) {
  testing::ProgramRun program(standin_program());
  ASSERT_TRUE(program.started());
  std::vector<nlohmann::json> record = wait_for(record_path_, "done");
  ASSERT_FALSE(events(record, "done").empty());
  HWND window = testing::window_titled(kTitle, program.process_id());
  ASSERT_NE(window, nullptr);

  const std::vector<nlohmann::json> focus = events(record, "move_focus");
  ASSERT_FALSE(focus.empty()) << "the page has the keys after start-up";
  EXPECT_EQ(focus[0]["reason"], 0) << "COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC";
  ASSERT_FALSE(events(record, "visible").empty());
  EXPECT_EQ(events(record, "visible").back()["visible"], true);

  const std::size_t shown = events(record, "visible").size();
  ShowWindow(window, SW_MINIMIZE);
  record = wait_for_more(record_path_, "visible", shown);
  ASSERT_GT(events(record, "visible").size(), shown);
  EXPECT_EQ(events(record, "visible").back()["visible"], false) << "hidden while minimized";

  const std::size_t hidden = events(record, "visible").size();
  const std::size_t focused = events(record, "move_focus").size();
  ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);  // as Alt+Tab back would
  record = wait_for_more(record_path_, "move_focus", focused);
  ASSERT_GT(events(record, "visible").size(), hidden);
  EXPECT_EQ(events(record, "visible").back()["visible"], true) << "shown again once restored";
  EXPECT_GT(events(record, "move_focus").size(), focused) << "the keys go to the page again";

  const std::size_t moves = events(record, "parent_moved").size();
  RECT frame{};
  GetWindowRect(window, &frame);
  SetWindowPos(window, nullptr, frame.left + 40, frame.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  record = wait_for_more(record_path_, "parent_moved", moves);
  ASSERT_GT(events(record, "parent_moved").size(), moves);
  EXPECT_EQ(events(record, "parent_moved").back()["left"], frame.left + 40);
  EXPECT_EQ(events(record, "parent_moved").back()["top"], frame.top + 30);

  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(program.wait(60'000));
  EXPECT_EQ(program.exit_code(), 0u);
}

TEST_F(StandInEngine, ASecondStartRestoresAndFocusesTheRunningWindowAndEndsWithZeroBeforeTheEngine) {
  testing::ProgramRun first(standin_program());
  ASSERT_TRUE(first.started());
  ASSERT_FALSE(events(wait_for(record_path_, "done"), "done").empty());
  HWND window = testing::window_titled(kTitle, first.process_id());
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window));

  // The later start writes to a record of its own: whatever it asked of the engine would be there.
  const std::string later_record = fresh_record_path("velmora-standin-second-start.jsonl");
  set_environment("VELMORA_STANDIN_RECORD", later_record);
  testing::ProgramRun later(standin_program());
  ASSERT_TRUE(later.started());
  ASSERT_TRUE(later.wait(60'000));
  EXPECT_EQ(later.exit_code(), 0u) << later.standard_error();
  EXPECT_EQ(later.standard_error(), "") << "it reached the running window";
  EXPECT_TRUE(read_record(later_record).empty()) << "no engine environment, so no profile, for the later start";
  EXPECT_EQ(testing::windows_titled(kTitle, later.process_id()), 0);

  // The restore is posted to the running start's thread, which carries it out in its own time.
  for (int tries = 0; tries < 600 && IsIconic(window); ++tries) Sleep(100);
  EXPECT_FALSE(IsIconic(window)) << "restored";
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetForegroundWindow(), window) << "and in front";

  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(first.wait(60'000));
  EXPECT_EQ(first.exit_code(), 0u) << "the first start played on until its window was closed";
}

// The offline page's address from a script or navigation of the shell, as the page reads it.
struct OfflinePage {
  std::string reason, target, detail, attempt;
};

std::string percent_decoded(std::string_view text) {
  std::string decoded;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 2 < text.size()) {
      decoded += static_cast<char>(std::stoi(std::string(text.substr(at + 1, 2)), nullptr, 16));
      at += 2;
    } else {
      decoded += text[at];
    }
  }
  return decoded;
}

std::optional<OfflinePage> offline_page_in(const std::string& text) {
  const std::string prefix = "http://velmora.localhost/offline.html?";
  const std::size_t start = text.find(prefix);
  if (start == std::string::npos) return std::nullopt;
  const std::size_t end = text.find('"', start);
  std::string_view query = std::string_view(text).substr(start + prefix.size(), end == std::string::npos ? std::string::npos : end - start - prefix.size());
  OfflinePage page;
  while (!query.empty()) {
    const std::size_t next = query.find('&');
    const std::string_view parameter = query.substr(0, next);
    const std::size_t equals = parameter.find('=');
    const std::string name(parameter.substr(0, equals));
    const std::string value = percent_decoded(parameter.substr(equals + 1));
    if (name == "reason") page.reason = value;
    if (name == "target") page.target = value;
    if (name == "detail") page.detail = value;
    if (name == "attempt") page.attempt = value;
    query = next == std::string_view::npos ? std::string_view() : query.substr(next + 1);
  }
  return page;
}

// The entries of `kinds` between one step of the scenario and the next, in order.
std::vector<nlohmann::json> entries_in_step(const std::vector<nlohmann::json>& record, const std::string& step,
                                            std::initializer_list<std::string_view> kinds) {
  std::vector<nlohmann::json> found;
  bool inside = false;
  for (const nlohmann::json& entry : record) {
    const std::string kind = entry.value("event", "");
    if (kind == "step" || kind == "done") inside = kind == "step" && entry["name"] == step;
    if (inside && std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) found.push_back(entry);
  }
  return found;
}

// What the shell did in a step: the scripts it ran and the navigations it asked for.
std::vector<nlohmann::json> shell_actions_in_step(const std::vector<nlohmann::json>& record, const std::string& step) {
  return entries_in_step(record, step, {"executed", "navigate"});
}

TEST_F(StandInEngine, AFailedNavigationShowsTheOfflinePageFromTheHostOverTheEnginesErrorPage) {
  set_environment("VELMORA_STANDIN_SCENARIO", "offline");
  const std::vector<nlohmann::json> record = play_scenario();
  EXPECT_FALSE(events(read_record(record_path_), "network_unadvised").empty()) << "and stops with its web view";
  const std::string station(kStationUrl);

  // Each failure, from the start page or the offline page's own retry, brings the offline page,
  // asked for by the host once the engine has committed its error page; each failure in a row
  // counts one attempt more.
  const struct {
    const char* step;
    const char* reason;  // the system reports no network until the steps below
    const char* attempt;
  } kShown[] = {
      {"from the start page", "offline", "0"},
      {"the retry fails", "offline", "1"},
      {"certificate", "certificate", "2"},
  };
  for (const auto& expected : kShown) {
    SCOPED_TRACE(expected.step);
    const std::vector<nlohmann::json> actions = entries_in_step(record, expected.step, {"committed", "navigate", "executed"});
    ASSERT_EQ(actions.size(), 3u) << nlohmann::json(actions).dump();
    EXPECT_EQ(actions[0]["event"], "committed");
    EXPECT_EQ(actions[0]["error_page"], true);
    EXPECT_EQ(actions[0]["uri"], station);
    EXPECT_EQ(actions[1]["event"], "navigate");
    const std::optional<OfflinePage> page = offline_page_in(actions[1]["uri"]);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->reason, expected.reason);
    EXPECT_EQ(page->target, station);
    EXPECT_EQ(page->attempt, expected.attempt);
    EXPECT_EQ(actions[2]["event"], "committed") << "the offline page loaded";
  }
  EXPECT_EQ(offline_page_in(shell_actions_in_step(record, "certificate")[0]["uri"])->detail,
            "The certificate has expired (web error status 2).");

  // The server's own error page stays; a page of ours that fails to load is never answered with
  // another (it could only fail again).
  EXPECT_TRUE(shell_actions_in_step(record, "the server answers").empty());
  EXPECT_TRUE(shell_actions_in_step(record, "a private page fails").empty());

  // From a page of the station too; a refused connection means the network itself works.
  const std::vector<nlohmann::json> after_station = shell_actions_in_step(record, "from the station");
  ASSERT_EQ(after_station.size(), 1u) << nlohmann::json(after_station).dump();
  const std::optional<OfflinePage> page = offline_page_in(after_station[0]["uri"]);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->reason, "unreachable");
  EXPECT_EQ(page->target, station + "next");
  EXPECT_EQ(page->attempt, "0");

  // The system's report of a network with traffic reaches the offline page, and only a page of
  // the private origin; no report of one without traffic does.
  ASSERT_FALSE(events(record, "network_advised").empty()) << "the shell listens to the network list";
  EXPECT_TRUE(shell_actions_in_step(record, "network still gone").empty());
  const std::vector<nlohmann::json> back = shell_actions_in_step(record, "network back");
  ASSERT_EQ(back.size(), 1u) << nlohmann::json(back).dump();
  EXPECT_EQ(back[0]["script"], "window.dispatchEvent(new Event(\"velmora-network-back\"));");
  EXPECT_THAT(back[0]["in"].get<std::string>(), ::testing::StartsWith("http://velmora.localhost/offline.html?"));
  const std::vector<nlohmann::json> on_station = shell_actions_in_step(record, "network back on the station");
  EXPECT_TRUE(on_station.empty()) << nlohmann::json(on_station).dump();
}

// How each way a navigation of a station page ends is read: only a failure brings the offline
// page; a navigation the program cancelled, a download (handed over), and a page that stopped
// itself after the server answered leave the station's page playing.
TEST_F(StandInEngine, OnlyAFailedNavigationBringsTheOfflinePageNeverACancelADownloadOrAStoppedPage) {
  set_environment("VELMORA_STANDIN_SCENARIO", "offline");
  const std::vector<nlohmann::json> record = play_scenario();
  const struct {
    const char* step;
    bool offline_page;
    bool handed_over;
  } kOutcomes[] = {
      {"outcome: failure", true, false},
      {"outcome: cancelled", false, false},
      {"outcome: download", false, true},
      {"outcome: window.stop", false, false},
  };
  for (const auto& each : kOutcomes) {
    SCOPED_TRACE(each.step);
    const std::vector<nlohmann::json> actions = shell_actions_in_step(record, each.step);
    ASSERT_EQ(actions.size(), each.offline_page ? 1u : 0u) << nlohmann::json(actions).dump();
    if (each.offline_page) {
      EXPECT_TRUE(offline_page_in(actions[0]["uri"]).has_value());
    }
    EXPECT_EQ(entries_in_step(record, each.step, {"download"}).size(), each.handed_over ? 1u : 0u);
  }
  EXPECT_THAT(standard_error_, ::testing::Not(HasSubstr("refused to hand the download"))) << "the clicked one went";
  // The offline page's retry that turns into a download: refused, nothing handed over, and the
  // window goes to the station instead of trying that address again and again.
  const std::vector<nlohmann::json> retry = entries_in_step(record, "a retry downloads", {"navigate", "download"});
  ASSERT_EQ(retry.size(), 3u) << nlohmann::json(retry).dump();
  EXPECT_TRUE(offline_page_in(retry[0]["uri"]).has_value());
  EXPECT_EQ(retry[1]["event"], "navigate") << "asked for inside the download's event, recorded after it";
  EXPECT_EQ(retry[1]["uri"], std::string(kStationUrl));
  EXPECT_EQ(retry[2]["event"], "download");
  EXPECT_EQ(retry[2]["cancelled"], true);
}

// A reply goes to the document that called while it is there, whatever its address became.
TEST_F(StandInEngine, AReplyReachesTheCallingDocumentAcrossRouteChangesAndNoOtherDocument) {
  set_environment("VELMORA_STANDIN_SCENARIO", "replies");
  const std::vector<nlohmann::json> record = play_scenario();
  const struct {
    const char* step;
    std::uint32_t call;
    bool replied;
  } kCases[] = {
      {"same address", 100, true},
      {"pushState", 101, true},
      {"hash change", 102, true},
      {"new same-origin document", 103, false},
      {"other origin", 104, false},
      {"a call before its document is reported", 105, true},
      {"a reply while the next document commits", 106, false},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.step);
    ASSERT_EQ(entries_in_step(record, each.step, {"message"}).size(), 1u) << "the call arrived";
    EXPECT_EQ(!reply_to(record, each.call).is_null(), each.replied);
  }
  // The early call is answered to its own document; nothing reached the other site's.
  EXPECT_EQ(reply_to(record, 105).value("to", ""), std::string(kStationUrl) + "early");
  for (const nlohmann::json& posted : events(record, "posted")) {
    EXPECT_NE(posted["to"], "https://elsewhere.example/") << posted;
  }
}

// A download reaches the user's browser when the listener asked for it, whichever of the
// engine's two events comes first, and never brings the offline page.
TEST_F(StandInEngine, ADownloadIsJudgedByItsOwnNavigationInEitherEventOrderAndNeverBringsTheOfflinePage) {
  set_environment("VELMORA_STANDIN_SCENARIO", "downloads");
  const std::vector<nlohmann::json> record = play_scenario();
  const std::string station(kStationUrl);
  const struct {
    const char* file;
    const char* refusal;  // empty: handed over
  } kCases[] = {
      {"a.mp3", "no user gesture asked for it"},  // the script's, not the click's before it
      {"b.mp3", ""},
      {"c.mp3", ""},
      {"d.mp3", "no user gesture asked for it"},  // a frame's: the engine reports no gesture for it
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.file);
    const std::string refused = "refused to hand the download " + station + each.file + " to the system";
    const std::size_t at = standard_error_.find(refused);
    if (std::string(each.refusal).empty()) {
      EXPECT_EQ(at, std::string::npos) << standard_error_;
    } else {
      ASSERT_NE(at, std::string::npos) << standard_error_;
      EXPECT_EQ(standard_error_.substr(at + refused.size(), std::string(each.refusal).size() + 2),
                std::string(": ") + each.refusal);
      EXPECT_EQ(standard_error_.find(refused, at + 1), std::string::npos) << "refused once";
    }
  }
  EXPECT_THAT(standard_error_, HasSubstr("refused to hand the download https://elsewhere.example/e.mp3"));
  for (const nlohmann::json& download : events(record, "download")) EXPECT_EQ(download["cancelled"], true);
  EXPECT_EQ(events(record, "navigate").size(), 1u) << "the start page alone: no offline page, even after the grace";
}

// The browser's keys: reload stays, print and history go; the mouse's Back button too, while the
// page's own history.back() still works.
TEST_F(StandInEngine, OnlyReloadOfTheBrowsersKeysRemainsAndTheUsersBackGoesNowhere) {
  set_environment("VELMORA_STANDIN_SCENARIO", "keys");
  const std::vector<nlohmann::json> record = play_scenario();
  EXPECT_EQ(events(record, "browser_keys").at(0)["enabled"], false);
  EXPECT_EQ(events(record, "built_in_error_page").at(0)["enabled"], false);
  const struct {
    const char* step;
    bool handled;
    bool reloads;
  } kKeys[] = {
      {"F5", true, true}, {"Ctrl+R", true, true}, {"Ctrl+P", true, false}, {"Alt+Left", true, false},
      {"Left", false, false},
  };
  for (const auto& each : kKeys) {
    SCOPED_TRACE(each.step);
    const std::vector<nlohmann::json> keys = entries_in_step(record, each.step, {"key"});
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]["handled"], each.handled);
    EXPECT_EQ(entries_in_step(record, each.step, {"reload"}).size(), each.reloads ? 1u : 0u);
  }
  const auto cancelled = [&record](const char* step) {
    const std::vector<nlohmann::json> navigations = entries_in_step(record, step, {"navigation"});
    return navigations.size() == 1 && navigations[0]["cancelled"] == true;
  };
  EXPECT_TRUE(cancelled("the mouse's Back button"));
  EXPECT_FALSE(cancelled("the page's history.back()"));
}

// A file written for one test in the temporary folder, removed after it.
class TemporaryFile {
 public:
  TemporaryFile(const char* name, const std::vector<unsigned char>& bytes) : path_(fresh_record_path(name)) {
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { DeleteFileW(testing::widen(path_).c_str()); }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The event deliveries of `event` the shell ran in pages: the message each handed the dispatcher.
std::vector<nlohmann::json> delivered(const std::vector<nlohmann::json>& record, const std::string& event) {
  std::vector<nlohmann::json> found;
  for (const nlohmann::json& delivery : executed_scripts(record, true)) {
    const std::string script = delivery["script"];
    const std::size_t call = script.rfind("\n})(");
    if (call == std::string::npos || script.size() < call + 6) continue;
    const nlohmann::json text = nlohmann::json::parse(script.substr(call + 4, script.size() - call - 6), nullptr, false);
    if (!text.is_string()) continue;
    nlohmann::json message = nlohmann::json::parse(text.get<std::string>(), nullptr, false);
    if (message.value("event", "") == event) found.push_back(std::move(message));
  }
  return found;
}

// Files dropped on the window reach the page as the host's events, with the paths the engine
// gave; the page may then read those files, and no other.
TEST_F(StandInEngine, DroppedFilesReachThePageWithTheirPathsAndOnlyThoseMayBeRead) {
  // A picture of one pixel.
  const std::vector<unsigned char> png = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
      0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x64, 0x62, 0x66, 0x01, 0x00, 0x00, 0x19, 0x00, 0x0b,
      0xe7, 0x5a, 0x46, 0xa4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  const TemporaryFile dropped("velmora-dropped-cover.png", png);
  const TemporaryFile other("velmora-not-dropped.png", png);
  set_environment("VELMORA_STANDIN_SCENARIO", "drop");
  set_environment("VELMORA_STANDIN_DROP_FILE", dropped.path());
  set_environment("VELMORA_STANDIN_OTHER_FILE", other.path());
  const std::vector<nlohmann::json> record = play_scenario();
  set_environment("VELMORA_STANDIN_DROP_FILE", "");
  set_environment("VELMORA_STANDIN_OTHER_FILE", "");

  ASSERT_EQ(events(record, "files_dragged").at(0)["drop_script"], true);
  const std::vector<nlohmann::json> entered = delivered(record, "velmora://drag-enter");
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0]["payload"], (nlohmann::json{{"paths", nlohmann::json::array()}, {"position", {{"x", 30}, {"y", 40}}}}))
      << "the engine shows no script the files before the drop";
  const std::vector<nlohmann::json> drops = delivered(record, "velmora://drag-drop");
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0]["handler"], 6);
  EXPECT_EQ(drops[0]["payload"], (nlohmann::json{{"paths", {dropped.path()}}, {"position", {{"x", 30}, {"y", 40}}}}))
      << "the file's path, and nothing for the null entry";

  EXPECT_TRUE(answer(record, 210).is_number_unsigned()) << answer(record, 210);
  EXPECT_THAT(answer(record, 212).value("refused", ""),
              HasSubstr("pages may read only files the user dropped on the window in this run"));
}

// Pages of other sites neither send the window or a frame to a page of the program nor get there
// by a redirect; the program's own navigations and its pages' do.
TEST_F(StandInEngine, OnlyTheProgramAndItsOwnPagesReachThePrivateOrigin) {
  set_environment("VELMORA_STANDIN_SCENARIO", "private_origin");
  const std::vector<nlohmann::json> record = play_scenario();
  const std::string station(kStationUrl);
  const struct {
    const char* step;
    std::vector<bool> cancelled;  // each navigation of the window or a frame in the step, in turn
  } kCases[] = {
      {"the station sends the window there", {true}},
      {"the station frames it", {true}},
      {"the station frames another site", {false}},
      {"the station's server redirects there", {false, true}},
      {"another site sends the window there", {false, true}},
      {"the program's offline page", {false, false}},
      {"its own page goes on to another", {false, false}},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.step);
    const std::vector<nlohmann::json> navigations = entries_in_step(record, each.step, {"navigation", "frame_navigation"});
    std::vector<bool> cancelled;
    for (const nlohmann::json& navigation : navigations) cancelled.push_back(navigation["cancelled"]);
    EXPECT_EQ(cancelled, each.cancelled) << nlohmann::json(navigations).dump();
  }
  // Nothing of the refused pages was shown: the station stayed, and the only offline page is the
  // one the program made of the failure it saw.
  for (const char* step : {"the station sends the window there", "the station's server redirects there"}) {
    for (const nlohmann::json& committed : entries_in_step(record, step, {"committed"})) {
      EXPECT_THAT(committed["uri"].get<std::string>(), ::testing::Not(::testing::StartsWith("http://velmora.localhost/")))
          << step;
    }
  }
  const std::vector<nlohmann::json> shown = entries_in_step(record, "the program's offline page", {"navigate"});
  ASSERT_EQ(shown.size(), 1u);
  const std::optional<OfflinePage> page = offline_page_in(shown[0]["uri"]);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->target, station);
  EXPECT_EQ(page->detail.find("licence"), std::string::npos);
}

TEST_F(StandInEngine, EachProcessFailureKindGetsItsActionAndTheEngineIsBuiltAnewOnceThenGivenUpWith101) {
  set_environment("VELMORA_STANDIN_SCENARIO", "process_failed");
  testing::ProgramRun program(standin_program());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait(120'000));
  const std::vector<nlohmann::json> record = read_record(record_path_);
  const std::string station(kStationUrl);
  const auto navigations = [&record](const char* step) {
    std::vector<std::string> found;
    for (const nlohmann::json& action : shell_actions_in_step(record, step)) {
      if (action["event"] == "navigate") found.push_back(action["uri"]);
    }
    return found;
  };
  using Uris = std::vector<std::string>;
  EXPECT_EQ(navigations("helpers"), Uris{}) << "the engine restarts its GPU and utility processes itself";
  EXPECT_EQ(navigations("a frame's renderer"), Uris{}) << "the top document still stands";
  EXPECT_EQ(navigations("the renderer exits"), Uris{station});
  EXPECT_EQ(navigations("the renderer hangs for a few seconds"), Uris{}) << "a hang of seconds is waited for";
  EXPECT_EQ(navigations("the renderer exits a second time"), Uris{station}) << "the hang counted for nothing";
  const Uris stopped = navigations("the renderer exits again");
  ASSERT_EQ(stopped.size(), 1U) << "the third fault in two minutes";
  EXPECT_THAT(stopped[0], ::testing::StartsWith("http://velmora.localhost/stopped.html?reason=crashed&target=https%3A%2F%2F"));

  // The browser process: a new environment and web view in the same window, on the page it showed.
  EXPECT_EQ(events(record, "create_environment").size(), 2U);
  const std::vector<nlohmann::json> controllers = events(record, "create_controller");
  ASSERT_EQ(controllers.size(), 2U);
  EXPECT_EQ(controllers[1]["parent_is_window"], true);
  EXPECT_EQ(navigations("the browser process exits"), stopped);
  // The new environment only once the old one's processes are gone (BrowserProcessExited).
  std::vector<std::string> order;
  for (const nlohmann::json& entry : record) {
    const std::string kind = entry.value("event", "");
    if (kind == "browser_process_exited" || kind == "create_environment") order.push_back(kind);
  }
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
            (std::vector<std::string>{"create_environment", "browser_process_exited", "create_environment"}));
  EXPECT_EQ(navigations("the browser process exits again"), Uris{});

  EXPECT_EQ(program.exit_code(), 101u);
  // The C runtime writes standard error in text mode: its lines end in CR LF.
  std::string said = program.standard_error();
  std::erase(said, '\r');
  EXPECT_THAT(said, HasSubstr("velmora-radio: the web process exceeded its memory limit; loading again " + station + "\n"));
  EXPECT_THAT(said, HasSubstr("velmora-radio: the web process stopped responding; nothing to do for the window\n"));
  EXPECT_THAT(said, HasSubstr("velmora-radio: the engine's browser process crashed; building the web view anew"));
  EXPECT_THAT(said, HasSubstr("Failed to setup app: the engine's browser process exited again after the web view "
                              "was built anew"));
}

// The stream keeper's reports reach the host keyed, and its answers go to the document that
// asked: at once for a drop, by the host's clock for a wait, at once on a wake-up or the network
// coming back; never to a document that is gone, never for a report without the key.
TEST_F(StandInEngine, TheStreamKeepersReportsAreAnsweredToTheirDocumentByTheHostsClockAndAtOnceOnAWakeUp) {
  set_environment("VELMORA_STANDIN_SCENARIO", "keeper");
  const std::vector<nlohmann::json> record = play_scenario();
  const std::string station(kStationUrl);

  // The keeper is registered for every frame, and runs only where the origin is the station's:
  // the check opens the script, before its transport and key are evaluated.
  std::vector<std::string> keepers;
  for (const nlohmann::json& script : events(record, "script")) {
    const std::string source = script["source"];
    if (source.find("velmoraKeeperKey") != std::string::npos) keepers.push_back(source);
  }
  ASSERT_EQ(keepers.size(), 1u);
  const std::string origin = station.substr(0, station.find('/', 8));
  const std::size_t guard = keepers[0].find("if (window.location.origin === \"" + origin + "\") {");
  ASSERT_NE(guard, std::string::npos);
  EXPECT_LT(guard, keepers[0].find("velmoraKeeperKey"));
  // A frame of the station holds the keeper's own key, never the bridge's.
  const std::string bridge = events(record, "script").at(0)["source"];
  const std::string key_marker = "\"invokeKey\":\"";
  ASSERT_NE(bridge.find(key_marker), std::string::npos);
  EXPECT_EQ(keepers[0].find(bridge.substr(bridge.find(key_marker) + key_marker.size(), 20)), std::string::npos);
  EXPECT_THAT(keepers[0], HasSubstr(")(\"" + origin + "\", "));

  const auto answer_to = [&](std::int64_t reply) {
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& posted : events(record, "posted")) {
      if (posted["json"].value("velmoraKeeperReply", std::int64_t{0}) == reply) found.push_back(posted);
    }
    return found;
  };
  const auto answered_in = [&](const char* step, std::int64_t reply) {
    for (const nlohmann::json& posted : entries_in_step(record, step, {"posted"})) {
      if (posted["json"].value("velmoraKeeperReply", std::int64_t{0}) == reply) return true;
    }
    return false;
  };
  const struct {
    std::int64_t reply;
    const char* step;  // where it is answered; null when never
    std::string to;
  } kCases[] = {
      {1, "a drop", station},                              // a drop, at once
      {2, "a drop", station},                              // its wait, at the first try
      {3, nullptr, ""},                                    // the page before is gone
      {4, nullptr, ""},                                    // no key
      {6, "a drop in the next document", station + "next"},
      {7, "the system resumes", station + "next"},         // the next turn was 4 s away
      {8, "the network is back", station + "next"},        // two reports of it, one try
      {15, "two seconds later", station + "next"},         // a stall check, four seconds on
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.reply);
    const std::vector<nlohmann::json> answers = answer_to(each.reply);
    if (each.step == nullptr) {
      EXPECT_TRUE(answers.empty()) << nlohmann::json(answers).dump();
      continue;
    }
    ASSERT_EQ(answers.size(), 1u) << nlohmann::json(answers).dump();
    EXPECT_EQ(answers[0]["to"], each.to);
    EXPECT_EQ(answers[0]["json"]["ok"], true);
    EXPECT_TRUE(answered_in(each.step, each.reply)) << each.step;
  }
  EXPECT_FALSE(answered_in("the network goes", 8));

  // The frame's reports, answered through its own object to its own document, and only there.
  const auto frame_answers = [&](std::int64_t reply) {
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& posted : events(record, "frame_posted")) {
      if (posted["json"].value("velmoraKeeperReply", std::int64_t{0}) == reply) found.push_back(posted);
    }
    return found;
  };
  ASSERT_FALSE(events(record, "frame_created").empty());
  for (const std::int64_t reply : {10, 11}) {
    SCOPED_TRACE(reply);
    const std::vector<nlohmann::json> answers = frame_answers(reply);
    ASSERT_EQ(answers.size(), 1u) << nlohmann::json(answers).dump();
    EXPECT_EQ(answers[0]["to"], station + "player");
  }
  for (const std::int64_t reply : {12, 13, 14}) {
    EXPECT_TRUE(frame_answers(reply).empty()) << reply << ": the bridge's key, a document left, a frame removed";
  }
  for (const std::int64_t reply : {10, 11, 12, 13, 14}) {
    EXPECT_TRUE(answer_to(reply).empty()) << reply << ": no frame's answer goes to the top document";
  }

  // One line for each drop and recovery, the host alone, and one for each wake-up.
  const auto count = [&](const std::string& line) {
    std::size_t found = 0;
    for (std::size_t at = standard_error_.find(line); at != std::string::npos; at = standard_error_.find(line, at + 1)) {
      ++found;
    }
    return found;
  };
  EXPECT_EQ(count("velmora-radio: the stream from radio.example dropped (ended); trying it again\n"), 2u);
  EXPECT_EQ(count("velmora-radio: the stream from radio.example dropped (stalled); trying it again\n"), 1u);
  EXPECT_EQ(count("dropped (error)"), 0u) << "the reports without the keeper's key";
  EXPECT_EQ(count("velmora-radio: the system woke from sleep; trying the dropped stream now\n"), 3u)
      << "one for each of the three wake-ups, each of two broadcasts";
  EXPECT_EQ(count("velmora-radio: the network is back; trying the dropped stream now\n"), 1u);
  EXPECT_EQ(count("velmora-radio: the stream from radio.example plays again 0.0 s after it dropped (stalled)\n"), 1u);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The seeds a seeded scenario runs over: VELMORA_STANDIN_SEEDS ("7" replays one, "1-500" explores
// a range by hand), else the fixed set CI keeps, chosen to meet each variant in each combination
// the scenario's checks tell apart.
std::vector<std::uint64_t> seeds_to_run(std::initializer_list<std::uint64_t> fixed) {
  const char* given = std::getenv("VELMORA_STANDIN_SEEDS");
  if (given == nullptr || *given == '\0') return fixed;
  const std::string text = given;
  const std::size_t dash = text.find('-');
  const std::uint64_t first = std::stoull(text.substr(0, dash));
  const std::uint64_t last = dash == std::string::npos ? first : std::stoull(text.substr(dash + 1));
  std::vector<std::uint64_t> seeds;
  for (std::uint64_t seed = first; seed <= last; ++seed) seeds.push_back(seed);
  return seeds;
}

// What holds whatever order the engine chose: no navigation loop, the offline page only over a
// page of the engine's error or of ours, and every reply at the document that called.
void expect_invariants(const std::vector<nlohmann::json>& record) {
  EXPECT_TRUE(events(record, "navigation_loop").empty()) << "the shell navigated without end";
  EXPECT_TRUE(events(record, "wrong_thread").empty()) << nlohmann::json(events(record, "wrong_thread")).dump();
  std::string step;
  int navigations_in_step = 0;
  for (const nlohmann::json& entry : record) {
    const std::string kind = entry.value("event", "");
    if (kind == "step") {
      step = entry["name"];
      navigations_in_step = 0;
    }
    if (kind != "navigate") continue;
    EXPECT_LE(++navigations_in_step, 2) << "navigations in the step \"" << step << "\"";
    if (offline_page_in(entry["uri"]).has_value()) {
      const std::string shown = entry["shown"];
      EXPECT_TRUE(entry["shown_error"] == true || shown.starts_with("http://velmora.localhost/"))
          << "the offline page replaced the committed page " << shown << " in the step \"" << step << "\"";
    }
  }
  for (const nlohmann::json& posted : events(record, "posted")) {
    const std::uint32_t reply = posted["json"].value("velmoraReply", 0u);
    for (const nlohmann::json& message : events(record, "message")) {
      if (reply != 0 && message.value("callback", 0u) == reply && message.contains("document")) {
        EXPECT_EQ(posted["document"], message["document"]) << "the reply to " << reply << " reached another document";
      }
    }
  }
}

// The offline pages the shell asked for in a step.
std::vector<OfflinePage> offline_pages_in_step(const std::vector<nlohmann::json>& record, const std::string& step) {
  std::vector<OfflinePage> pages;
  for (const nlohmann::json& navigate : entries_in_step(record, step, {"navigate"})) {
    if (std::optional<OfflinePage> page = offline_page_in(navigate["uri"])) pages.push_back(std::move(*page));
  }
  return pages;
}

std::string variants_of(const std::vector<nlohmann::json>& record) {
  std::string drawn;
  for (const nlohmann::json& variant : events(record, "variant")) {
    drawn += "\n  " + variant["name"].get<std::string>() + ": " + std::to_string(variant["choice"].get<int>());
  }
  return drawn;
}

class SeededStandInEngine : public StandInEngine {
 protected:
  // The scenario once for each seed; `check` adds the scenario's own expectations.
  void over_seeds(const char* scenario, std::initializer_list<std::uint64_t> fixed,
                  const std::function<void(const std::vector<nlohmann::json>&)>& check) {
    set_environment("VELMORA_STANDIN_SCENARIO", scenario);
    for (const std::uint64_t seed : seeds_to_run(fixed)) {
      set_environment("VELMORA_STANDIN_SEED", std::to_string(seed));
      const std::vector<nlohmann::json> record = play_scenario();
      SCOPED_TRACE("seed " + std::to_string(seed) + " (replay: VELMORA_STANDIN_SEEDS=" + std::to_string(seed) +
                   "), its variants:" + variants_of(record));
      expect_invariants(record);
      check(record);
      if (HasFailure()) break;
    }
    set_environment("VELMORA_STANDIN_SEED", "");
  }
};

TEST_F(SeededStandInEngine, InEveryEventOrderAFileOrAnEndingPageNeverLoopsAndOnlyAFailureBringsTheOfflinePage) {
  over_seeds("seeded", {1, 2, 3, 4}, [](const std::vector<nlohmann::json>& record) {
    const std::string station(kStationUrl);
    // The station's address answering with a file: the offline page saying so, at once or after
    // one more try when the file came from another address; again from the offline page's retry.
    for (const auto& [step, attempt] : {std::pair{"the station answers with a file", "0"},
                                        std::pair{"the offline page tries again", "1"}}) {
      const std::vector<OfflinePage> pages = offline_pages_in_step(record, step);
      ASSERT_EQ(pages.size(), 1u) << step;
      EXPECT_EQ(pages[0].reason, "file") << step;
      EXPECT_EQ(pages[0].target, station) << step;
      EXPECT_EQ(pages[0].attempt, attempt) << step;
    }
    // A real outage later at the address that once gave a file, and a failure with the engine's
    // error page (flagged or not), bring the offline page.
    EXPECT_EQ(offline_pages_in_step(record, "an outage at the address that once gave a file").size(), 1u);
    EXPECT_EQ(offline_pages_in_step(record, "a failure with the engine's error page").size(), 1u);
    // The system's report, on whichever thread it came, reaches the offline page from the loop.
    const std::vector<nlohmann::json> back = entries_in_step(record, "the network comes back", {"executed"});
    ASSERT_EQ(back.size(), 1u) << nlohmann::json(back).dump();
    EXPECT_THAT(back[0]["in"].get<std::string>(), ::testing::StartsWith("http://velmora.localhost/offline.html?"));
    for (const char* step : {"the station answers with its page", "a navigation superseded by the next page",
                             "a page stops its own loading", "a download by a click"}) {
      EXPECT_TRUE(offline_pages_in_step(record, step).empty()) << step;
    }
  });
}

// A renderer that hangs for half a minute is reloaded, once, never navigated into again.
TEST_F(SeededStandInEngine, AHungRendererIsReloadedNotNavigatedInto) {
  over_seeds("hang", {1}, [](const std::vector<nlohmann::json>& record) {
    const std::string step = "the renderer hangs for longer than half a minute";
    const std::vector<nlohmann::json> actions = entries_in_step(record, step, {"navigate", "reload"});
    ASSERT_EQ(actions.size(), 1u) << nlohmann::json(actions).dump();
    EXPECT_EQ(actions[0]["event"], "reload");
    EXPECT_EQ(actions[0]["uri"], std::string(kStationUrl));
  });
}

TEST_F(SeededStandInEngine, ANavigationThatNeverEndsHoldsNoCallPastItsDeadline) {
  over_seeds("seeded_hold", {1, 2}, [](const std::vector<nlohmann::json>& record) {
    for (const std::uint32_t call : {300u, 302u, 304u}) {
      EXPECT_FALSE(reply_to(record, call).is_null()) << "the call " << call << " was never answered";
    }
  });
}

}  // namespace
}  // namespace velmora

// dispatch_call end to end: key check, permission gate, routing, failure texts and their order, greet.
#include "bridge_under_test.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/case_name.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

// Sends calls through a fully assembled bridge and compares what comes back with exact replies.
// The table-driven cases run through one parameterized test, which expects a single settlement for
// each; the separate tests cover wrong keys, the opener, nested frames, the judgement made without
// arguments, and throwing handlers. Two last tests use a Responder without a bridge, for its
// settle-once rule and its length limit. Failure texts are compared word for word, so a changed
// wording in the bridge has to be changed here too.
constexpr std::string_view kClosing = "! You've been greeted from C++!";

// A window-shell module that knows one command and answers with what it was handed.
class EchoModule final : public CommandModule {
 public:
  EchoModule(std::string name, std::string known) : name_(std::move(name)), known_(std::move(known)) {}
  std::string_view name() const override { return name_; }
  // False tells the bridge that the module doesn't know the command, which it answers with
  // "Command join not found" for join. The rejection after resolve is there to be ignored: if it
  // got through, the settlement count would be 2 and the test would fail.
  bool handle(CommandCall& call, Responder& responder) override {
    if (call.cmd != known_) return false;
    responder.resolve({{"cmd", call.cmd}, {"permissions", call.permissions.size()}});
    responder.reject_text("a second settlement must not arrive");
    return true;
  }

 private:
  std::string name_;
  std::string known_;
};

// A module whose handler throws, after settling or before.
class ThrowingModule final : public CommandModule {
 public:
  std::string_view name() const override { return "path"; }
  // The two paths differ in what the caller sees: basename has its reply before the exception,
  // while other commands leave it to the bridge to answer.
  bool handle(CommandCall& call, Responder& responder) override {
    if (call.cmd == "basename") responder.resolve("settled first");
    throw std::runtime_error("out of paths");
  }
};

// One call and its expected reply. The value is JSON for successes and failures alike, a failure's
// being its text, so replies in raw bytes can't be described here.
struct Case {
  std::string label;
  std::string cmd;
  Payload payload;
  std::string page;
  Reply::Outcome outcome;
  json value;
};

// GoogleTest finds this by its name and argument types when it prints a parameter; without it a
// failing case would show as a dump of bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// Both suites below share this fixture, so the single TEST_P runs for the cases of each.
class DispatchCases : public ::testing::TestWithParam<Case> {};

// The closing text starts with the exclamation mark, so "Ada" gives "Hello, Ada! You've been
// greeted from C++!" and an empty name gives "Hello, ! You've been greeted from C++!".
std::string greeting(std::string_view name) { return "Hello, " + std::string(name) + std::string(kClosing); }
std::string name_failure(std::string_view detail) {
  return "invalid args `name` for command `greet`: " + std::string(detail);
}

const auto kSuccess = Reply::Outcome::success;
const auto kFailure = Reply::Outcome::failure;
// Expected for an absent name, for one spelled "Name", and for a payload that is a bare string and
// so has no members. A name that is present with the wrong type gets a different text.
const std::string kMissingName = name_failure("command greet missing required key name");

// The page makes no difference to greet: the start page, the station and another site get the same
// answer. Command names are compared exactly, and the failure quotes them as they came, so the
// empty name leaves two spaces in "Command  not found".
INSTANTIATE_TEST_SUITE_P(
    Greet, DispatchCases,
    ::testing::Values(
        Case{"ada", "greet", json{{"name", "Ada"}}, kStartPage, kSuccess, greeting("Ada")},
        Case{"empty_name", "greet", json{{"name", ""}}, kStartPage, kSuccess, "Hello, " + std::string(kClosing)},
        Case{"name_kept_verbatim", "greet", json{{"name", "\"<b>Йож</b>\"\n\t 😀 "}}, kStartPage, kSuccess,
             greeting("\"<b>Йож</b>\"\n\t 😀 ")},
        Case{"extra_member_ignored", "greet", json{{"name", "Ada"}, {"extra", 1}}, kStartPage, kSuccess,
             greeting("Ada")},
        Case{"from_station_website", "greet", json{{"name", "Ada"}}, kStationPage, kSuccess, greeting("Ada")},
        Case{"from_any_site", "greet", json{{"name", "Ada"}}, kOtherSite, kSuccess, greeting("Ada")},
        Case{"no_arguments", "greet", json::object(), kStartPage, kFailure, kMissingName},
        Case{"wrong_case_member", "greet", json{{"Name", "Ada"}}, kStartPage, kFailure, kMissingName},
        Case{"string_payload", "greet", json("Ada"), kStartPage, kFailure, kMissingName},
        Case{"number_name", "greet", json{{"name", 42}}, kStartPage, kFailure,
             name_failure("invalid type: integer `42`, expected a borrowed string")},
        Case{"null_name", "greet", json{{"name", nullptr}}, kStartPage, kFailure,
             name_failure("invalid type: null, expected a borrowed string")},
        Case{"bytes_payload", "greet", RawBytes{1, 2, 3}, kStartPage, kFailure,
             name_failure("command greet expected a value for key name but the IPC call used a bytes payload")},
        Case{"capital_g", "Greet", json{{"name", "Ada"}}, kStartPage, kFailure, "Command Greet not found"},
        Case{"other_app_command", "hello", json::object(), kStartPage, kFailure, "Command hello not found"},
        Case{"empty_name_command", "", json::object(), kStartPage, kFailure, "Command  not found"}),
    test::CaseName());

// The failure text shows how far a call got. "not allowed by ACL" means the gate stopped it,
// "plugin window not found" that it passed but no such module is registered, and "Command join not
// found" that the module was found and declined. A successful open resolves with null.
INSTANTIATE_TEST_SUITE_P(
    Modules, DispatchCases,
    ::testing::Values(
        // The gate comes first: refused names never reach a module lookup.
        Case{"refused_command", "plugin:window|set_title", json::object(), kStartPage, kFailure,
             "Command plugin:window|set_title not allowed by ACL"},
        Case{"unknown_module", "plugin:nosuch|open", json::object(), kStartPage, kFailure,
             "Command plugin:nosuch|open not allowed by ACL"},
        Case{"no_command_part", "plugin:shell", json::object(), kStartPage, kFailure,
             "Command plugin:shell not allowed by ACL"},
        Case{"second_bar", "plugin:path|basename|x", json::object(), kStartPage, kFailure,
             "Command plugin:path|basename|x not allowed by ACL"},
        Case{"letter_case", "plugin:Path|basename", json::object(), kStartPage, kFailure,
             "Command plugin:Path|basename not allowed by ACL"},
        Case{"allowed_but_other_site", "plugin:path|basename", json::object(), kOtherSite, kFailure,
             "Command plugin:path|basename not allowed by ACL"},
        Case{"process_command", "plugin:shell|execute", json::object(), kStationPage, kFailure,
             "Command plugin:shell|execute not allowed by ACL"},
        // Allowed, then looked up.
        Case{"allowed_unregistered_module", "plugin:window|title", json::object(), kStartPage, kFailure,
             "plugin window not found"},
        Case{"allowed_unknown_to_module", "plugin:path|join", json::object(), kStartPage, kFailure,
             "Command join not found"},
        Case{"channel_fetch_skips_gate", "plugin:__channel__|fetch_chunk", json::object(), kOtherSite, kFailure,
             "plugin __channel__ not found"},
        Case{"module_sees_command_part", "plugin:path|basename", json::object(), kStationPage, kSuccess,
             json{{"cmd", "basename"}, {"permissions", 1}}},
        Case{"open_from_station", "plugin:shell|open", json{{"path", "https://example.org/"}}, kStationPage,
             kSuccess, nullptr},
        Case{"open_from_start_page", "plugin:shell|open", json{{"path", "mailto:ada@example.org"}}, kStartPage,
             kSuccess, nullptr}),
    test::CaseName());

// The echo module is registered as "path" and knows only basename, so path|join gets past both the
// gate and the module lookup before it fails. The count is asserted first because only() is
// meaningful for exactly one settlement.
TEST_P(DispatchCases, SettlesOnceWithTheExpectedReply) {
  const Case& c = GetParam();
  const BridgeUnderTest bridge({std::make_shared<EchoModule>("path", "basename")});
  const auto settled = bridge.dispatch(c.cmd, c.payload, c.page);
  ASSERT_EQ(settled.count(), 1u);
  EXPECT_EQ(settled.only().outcome, c.outcome);
  EXPECT_EQ(std::get<json>(settled.only().value), c.value);
}

// A wrong key gets no reply at all, neither a result nor a rejection; the one trace is a single
// line on stderr.
TEST(Dispatch, WrongInvokeKeyIsDroppedWithALineThatNamesNoKey) {
  const BridgeUnderTest bridge;
  const std::string wrong = "Kq4#x!2vR^p9[Lm@0z.W";  // one letter's case away
  // The three keys differ from the right one in a letter's case, by being empty, and by one extra
  // character at the end, so a comparison that ignored case or stopped at the shorter length would
  // be caught.
  for (const std::string& key : {wrong, std::string(), std::string(kTestKey) + "x"}) {
    ::testing::internal::CaptureStderr();
    const auto settled = bridge.dispatch("greet", json{{"name", "Ada"}}, kStartPage, key);
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(settled.count(), 0u);
    EXPECT_THAT(diagnostics, ::testing::HasSubstr("wrong invoke key"));
    // Counting line ends checks that each dropped call writes one line, no more.
    EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1);
    EXPECT_THAT(diagnostics, ::testing::Not(::testing::HasSubstr(std::string(kTestKey))));
    // Every string contains the empty string, so this check would fail for the empty key whatever
    // the line said.
    if (!key.empty()) {
      EXPECT_THAT(diagnostics, ::testing::Not(::testing::HasSubstr(key)));
    }
  }
  EXPECT_TRUE(bridge.opener.requests->empty());
}

// The same call is sent twice to one bridge and only the page differs, so the request recorded at
// the end can come only from the station's call.
TEST(Dispatch, OpenReachesTheSystemOnlyWhenAllowed) {
  const BridgeUnderTest bridge;
  (void)bridge.dispatch("plugin:shell|open", json{{"path", "https://example.org/a"}}, kOtherSite);
  EXPECT_TRUE(bridge.opener.requests->empty());
  (void)bridge.dispatch("plugin:shell|open", json{{"path", "https://example.org/a"}}, kStationPage);
  // Asserted rather than expected, since front() on an empty vector is undefined.
  ASSERT_EQ(bridge.opener.requests->size(), 1u);
  EXPECT_EQ(bridge.opener.requests->front().address, "https://example.org/a");
}

TEST(Dispatch, AFramesModuleCallNeedsTheGrantOfEveryDocumentAroundIt) {
  struct FrameCase {
    const char* what;
    std::string cmd;
    std::string frame;
    // Empty when the calling page is itself the top-level one; "null" stands for an opaque origin.
    std::optional<std::string> top;
    bool reaches_the_command;
    // Listed from the nearest enclosing document outward, ending with the top page.
    std::vector<std::string> enclosing = {};
  };
  // One document without the grant is enough to refuse a module call. In "station frame in an ad
  // in the station" both the frame and the top page are the station's, yet the ad between them
  // makes open fail. The same chain leaves greet alone, as it needs no grant.
  const FrameCase cases[] = {
      {"station frame in another site", "plugin:shell|open", kStationPage, kOtherSite, false},
      {"station frame in an opaque page", "plugin:shell|open", kStationPage, "null", false},
      {"station frame in the station", "plugin:shell|open", kStationPage, "https://velmora.radio/", true},
      {"station frame in the start page", "plugin:shell|open", kStationPage, kStartPage, true},
      {"top-level station page", "plugin:shell|open", kStationPage, std::nullopt, true},
      {"other site's frame in the station", "plugin:shell|open", kOtherSite, kStationPage, false},
      {"greet is every frame's", "greet", kOtherSite, kOtherSite, true},
      {"greet from a station frame anywhere", "greet", kStationPage, kOtherSite, true},
      {"station frame in an ad in the station", "plugin:shell|open", kStationPage, kStationPage, false,
       {"https://ads.example/", "https://velmora.radio/"}},
      {"station frame in an opaque frame in the station", "plugin:shell|open", kStationPage, kStationPage, false,
       {"null", "https://velmora.radio/"}},
      {"station frame in a station frame in the station", "plugin:shell|open", kStationPage, kStationPage, true,
       {"https://velmora.radio/", "https://velmora.radio/"}},
      {"greet from a station frame in an ad", "greet", kStationPage, kStationPage, true,
       {"https://ads.example/", "https://velmora.radio/"}},
  };
  for (const FrameCase& c : cases) {
    const BridgeUnderTest bridge;
    const json args = c.cmd == "greet" ? json{{"name", "Ada"}} : json{{"path", "https://example.org/a"}};
    // Built by hand and sent to the inner bridge, because the dispatch helper has no way to set
    // the pages around a frame.
    CommandCall call = make_call(c.cmd, args, c.frame);
    call.top_page_address = c.top;
    call.enclosing_page_addresses = c.enclosing;
    Settlements settled;
    bridge.bridge.dispatch_call(call, settled.responder());
    ASSERT_EQ(settled.count(), 1u) << c.what;
    EXPECT_EQ(settled.only().outcome == kSuccess, c.reaches_the_command) << c.what;
    if (!c.reaches_the_command) {
      EXPECT_EQ(std::get<json>(settled.only().value), "Command " + c.cmd + " not allowed by ACL") << c.what;
    }
    // Only an open that was let through leaves a request; greet succeeds without one, so it
    // expects 0 like the refused calls.
    EXPECT_EQ(bridge.opener.requests->size(), c.reaches_the_command && c.cmd != "greet" ? 1u : 0u) << c.what;
  }
}

// What the transports ask before they read a call's arguments gives the dispatcher's own answer.
TEST(Dispatch, RefusesByNameAndPlaceBeforeTheArgumentsAreRead) {
  const BridgeUnderTest bridge;
  // The payload is null throughout, which shows that judge reaches its answer from the name and
  // the pages alone. It returns the refusal's text, or nullopt when the call may go on.
  const auto refusal = [&](std::string cmd, std::string page, std::vector<std::string> enclosing = {}) {
    CommandCall call = make_call(std::move(cmd), json(), std::move(page));
    call.enclosing_page_addresses = std::move(enclosing);
    return bridge.bridge.judge(call);
  };
  EXPECT_EQ(refusal("plugin:shell|open", kOtherSite), "Command plugin:shell|open not allowed by ACL");
  EXPECT_EQ(refusal("plugin:window|set_title", kStationPage), "Command plugin:window|set_title not allowed by ACL");
  EXPECT_EQ(refusal("plugin:shell|open", kStationPage, {"https://ads.example/"}),
            "Command plugin:shell|open not allowed by ACL");
  EXPECT_EQ(refusal("plugin:shell|open", kStationPage), std::nullopt);
  EXPECT_EQ(refusal("greet", kOtherSite), std::nullopt);
  // Names no handler knows, the program's own compared exactly.
  EXPECT_EQ(refusal("hello", kStationPage), "Command hello not found");
  EXPECT_EQ(refusal("Greet", kStationPage), "Command Greet not found");
  // Names aren't trimmed: the trailing space makes this another command, and the text keeps it,
  // hence two spaces before "not".
  EXPECT_EQ(refusal("greet ", kOtherSite), "Command greet  not found");
  EXPECT_EQ(refusal("plugin:nobody|knows", kStationPage), "Command plugin:nobody|knows not allowed by ACL");
}

// An exception before settling becomes a rejection that carries its message and the command part
// of the name, as in "Command join failed: out of paths". After settling, the first reply stands
// and the exception adds no second one.
TEST(Dispatch, AThrowingHandlerRejectsItsCallUnlessItSettledFirst) {
  const BridgeUnderTest bridge({std::make_shared<ThrowingModule>()});
  const auto failed = bridge.dispatch("plugin:path|join", json::object());
  ASSERT_EQ(failed.count(), 1u);
  EXPECT_EQ(std::get<json>(failed.only().value), "Command join failed: out of paths");
  const auto settled = bridge.dispatch("plugin:path|basename", json::object());
  ASSERT_EQ(settled.count(), 1u);
  EXPECT_EQ(std::get<json>(settled.only().value), "settled first");
}

// Copies share one settled state. The bytes sent through the original win, the copy's rejection
// and the later resolve(1) are dropped, and the copy reports itself settled although it never sent
// anything.
TEST(Responder, SettlesAtMostOnceAcrossCopies) {
  Settlements settlements;
  Responder responder = settlements.responder();
  Responder copy = responder;
  EXPECT_FALSE(copy.settled());
  responder.resolve_bytes({7});
  copy.reject_text("late");
  responder.resolve(1);
  ASSERT_EQ(settlements.count(), 1u);
  EXPECT_EQ(std::get<RawBytes>(settlements.only().value), RawBytes{7});
  EXPECT_TRUE(copy.settled());
}

// The bound holds for the text as sent, the ellipsis of a cut text included.
TEST(Responder, FailureTextsStayShortWhateverTheyQuote) {
  constexpr std::size_t kept = kMaxFailureTextBytes - 3;  // room for "…", three bytes
  // Fills up to the given size with whole two-byte letters and never goes over: 5 bytes give two
  // letters, 4 bytes.
  const auto cyrillic = [](std::size_t bytes) {
    std::string text;
    while (text.size() + 2 <= bytes) text += "ж";
    return text;
  };
  // Pairs of text and expected result. A text of exactly the limit goes through unchanged; one
  // byte more and it is cut to the kept length, with the ellipsis filling the last three bytes.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"short", "short"},
      {std::string(kMaxFailureTextBytes, 'a'), std::string(kMaxFailureTextBytes, 'a')},
      {std::string(kMaxFailureTextBytes + 1, 'a'), std::string(kept, 'a') + "…"},
      {"x" + std::string(kMaxFailureTextBytes, 'b'), "x" + std::string(kept - 1, 'b') + "…"},
      // A cut that would split a two-byte letter keeps the letter out.
      {"x" + cyrillic(kMaxFailureTextBytes), "x" + cyrillic(kept - 1) + "…"},
  };
  for (const auto& [text, expected] : cases) {
    Settlements settlements;
    settlements.responder().reject_text(text);
    const auto sent = std::get<json>(settlements.only().value).get<std::string>();
    // A failure names the input by its size, since the texts themselves are long.
    EXPECT_EQ(sent, expected) << text.size();
    EXPECT_LE(sent.size(), kMaxFailureTextBytes);
  }
}

}  // namespace
}  // namespace velmora::testing

// Decoding call-endpoint requests: every CommandCall member, the caller's address, and refusals.
#include "shell/common/call_request.hpp"

#include <gtest/gtest.h>

#include "tests/case_name.hpp"

#include <string>

namespace velmora {
namespace {

using nlohmann::json;

// Feeds requests to decode_call_request and checks which alternative of its result comes back: a
// CommandCall with its members filled in, or a CallRefusal with a kind and a message. Tests start
// from one well-formed request and change only what they are about, so a refusal can be traced to
// that change. A second table checks calling_page_address on its own, which picks the caller's
// address from the Origin and Referer values.
constexpr std::string_view kEndpoint = "velmora-ipc://localhost";
// Window label first, then webview label; both come from the caller of the decoder and not from
// the request.
const CallerLabels kMain{"main", "main"};

// Builds a request that decodes without a refusal. It returns a fresh copy each time, so a test
// may spoil its own without touching the next one. Options are left unset, which makes them the
// one optional part a test has to add.
CallRequest honest_call() {
  CallRequest request;
  request.method = "POST";
  request.url = "velmora-ipc://localhost/greet";
  request.origin = "https://station.example";
  request.referer = "https://station.example/listen?now=1";
  request.content_type = "application/json";
  request.invoke_key = "key";
  request.callback = "17";
  // The largest unsigned 32-bit value, 2^32 - 1, so that the upper limit itself is shown to be
  // accepted.
  request.error = "4294967295";
  request.body = R"({"name":"Ada"})";
  return request;
}

TEST(CallRequest, DecodesEveryMemberOfTheCall) {
  CallRequest request = honest_call();
  // The escapes %3A and %7C must come back as ':' and '|', while the query and the fragment are
  // cut off and never reach the command name.
  request.url = "velmora-ipc://localhost/plugin%3Ashell%7Copen?ignored#too";
  // Percent-encoded UTF-8 JSON: %D0%B9 are the two bytes of one Cyrillic letter, so decoding has
  // to work on bytes before the text is parsed.
  request.options = "%7B%22headers%22%3A%7B%22X-A%22%3A%22%D0%B9%22%7D%7D";
  const auto decoded = decode_call_request(request, kEndpoint, kMain);
  ASSERT_TRUE(std::holds_alternative<CommandCall>(decoded));
  const auto& call = std::get<CommandCall>(decoded);
  EXPECT_EQ(call.cmd, "plugin:shell|open");
  EXPECT_EQ(std::get<json>(call.payload), json({{"name", "Ada"}}));
  EXPECT_EQ(call.callback, 17U);
  EXPECT_EQ(call.error, 4294967295U);
  EXPECT_EQ(call.options, json({{"headers", {{"X-A", "й"}}}}));
  EXPECT_EQ(call.invoke_key, "key");
  // The full referer is used, path and query included, because it belongs to the same origin as
  // the request.
  EXPECT_EQ(call.page_address, "https://station.example/listen?now=1");
  EXPECT_EQ(call.window_label, "main");
  EXPECT_EQ(call.webview_label, "main");
}

TEST(CallRequest, RawBytesStayBytesAndAnEmptyCommandIsStillACall) {
  CallRequest request = honest_call();
  // The slash after the endpoint is what makes this a call, here with an empty name; the same
  // address without the slash is refused further down.
  request.url = "velmora-ipc://localhost/";
  request.content_type = "application/octet-stream";
  // The length is given because the literal holds a zero byte, at which a plain C string would end
  // after one byte.
  request.body = std::string("\x01\x00\xff", 3);
  const auto decoded = decode_call_request(request, kEndpoint, kMain);
  ASSERT_TRUE(std::holds_alternative<CommandCall>(decoded));
  const auto& call = std::get<CommandCall>(decoded);
  EXPECT_EQ(call.cmd, "");
  EXPECT_EQ(std::get<RawBytes>(call.payload), (RawBytes{1, 0, 255}));
  EXPECT_FALSE(call.options.has_value());
}

TEST(CallRequest, AMissingKeyStillMakesACallForTheDispatcherToDrop) {
  CallRequest request = honest_call();
  // An absent key becomes an empty string in the call; the decoder does not refuse it.
  request.invoke_key.reset();
  const auto decoded = decode_call_request(request, kEndpoint, kMain);
  ASSERT_TRUE(std::holds_alternative<CommandCall>(decoded));
  EXPECT_EQ(std::get<CommandCall>(decoded).invoke_key, "");
}

// One way to spoil the well-formed request, with the refusal it must cause.
struct Refused {
  std::string label;
  // A plain function pointer is enough, since the lambdas in the table capture nothing.
  void (*spoil)(CallRequest&);
  CallRefusal::Kind kind;
  // Only the start of the message is compared, so the JSON library's own wording after it is free
  // to differ.
  std::string message_start;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the struct's
// raw bytes.
void PrintTo(const Refused& c, std::ostream* os) { *os << c.label; }

class CallRequestRefusals : public ::testing::TestWithParam<Refused> {};

TEST_P(CallRequestRefusals, SaysWhy) {
  CallRequest request = honest_call();
  GetParam().spoil(request);
  const auto decoded = decode_call_request(request, kEndpoint, kMain);
  // Has to end the test on failure, because std::get below would throw on the other alternative.
  ASSERT_TRUE(std::holds_alternative<CallRefusal>(decoded));
  const auto& refusal = std::get<CallRefusal>(decoded);
  EXPECT_EQ(refusal.kind, GetParam().kind);
  EXPECT_TRUE(refusal.message.starts_with(GetParam().message_start)) << refusal.message;
}

constexpr auto kNotACall = CallRefusal::Kind::not_a_call;
constexpr auto kUndecodable = CallRefusal::Kind::undecodable;

// The first group is not a call at all: wrong method, wrong address or no origin. The host
// "localhostile" shows that beginning like the endpoint is not enough. The second group is a call
// whose parts cannot be read. For numbers, 4294967296 is one past the 32-bit limit, and "12abc"
// must fail although it begins with digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallRequestRefusals,
    ::testing::Values(
        Refused{"get", [](CallRequest& r) { r.method = "GET"; }, kNotACall, "Not a command call"},
        Refused{"preflight", [](CallRequest& r) { r.method = "OPTIONS"; }, kNotACall, "Not a command call"},
        Refused{"other_host", [](CallRequest& r) { r.url = "velmora-ipc://localhostile/greet"; },
                kNotACall, "Not a command call"},
        Refused{"bare_endpoint", [](CallRequest& r) { r.url = "velmora-ipc://localhost"; }, kNotACall,
                "Not a command call"},
        Refused{"no_origin", [](CallRequest& r) { r.origin.reset(); }, kNotACall,
                "A command call must come from a page"},
        Refused{"broken_json", [](CallRequest& r) { r.body = "{\"name\":"; }, kUndecodable,
                "arguments: [json.exception.parse_error"},
        Refused{"empty_json", [](CallRequest& r) { r.body.clear(); }, kUndecodable, "arguments: "},
        Refused{"invalid_utf8", [](CallRequest& r) { r.body = "\"\xff\""; }, kUndecodable, "arguments: "},
        Refused{"unknown_type", [](CallRequest& r) { r.content_type = "text/plain"; }, kUndecodable,
                "arguments of unknown type \"text/plain\""},
        Refused{"no_type", [](CallRequest& r) { r.content_type.reset(); }, kUndecodable,
                "arguments of unknown type"},
        Refused{"no_callback", [](CallRequest& r) { r.callback.reset(); }, kUndecodable,
                "Velmora-Callback is not an unsigned 32-bit number"},
        Refused{"negative_error", [](CallRequest& r) { r.error = "-1"; }, kUndecodable,
                "Velmora-Error is not an unsigned 32-bit number"},
        Refused{"error_too_large", [](CallRequest& r) { r.error = "4294967296"; }, kUndecodable,
                "Velmora-Error is not"},
        Refused{"trailing_text", [](CallRequest& r) { r.callback = "12abc"; }, kUndecodable,
                "Velmora-Callback is not"},
        Refused{"broken_options", [](CallRequest& r) { r.options = "%7B"; }, kUndecodable,
                "options: [json.exception.parse_error"}),
    test::CaseName());

// Origin and referer as they arrive, either of them possibly absent, and the page address expected
// from the two.
struct Address {
  std::string label;
  std::optional<std::string> origin;
  std::optional<std::string> referer;
  std::optional<std::string> page;
};

void PrintTo(const Address& c, std::ostream* os) { *os << c.label; }

class CallingPage : public ::testing::TestWithParam<Address> {};

TEST_P(CallingPage, ComesFromTheEngineNotFromThePage) {
  // Without an origin there is no address, even when a referer is present; without a fitting
  // referer the origin itself is the answer.
  EXPECT_EQ(calling_page_address(GetParam().origin, GetParam().referer), GetParam().page);
}

// What follows the origin inside the referer decides. With "/a" or "?x" after it, or nothing, the
// referer is taken; with ".evil/" or ":8443/" it names another host or port, and the origin
// stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallingPage,
    ::testing::Values(
        Address{"full_address", "https://station.example", "https://station.example/a?b#c",
                "https://station.example/a?b#c"},
        Address{"with_port", "https://localhost:47443", "https://localhost:47443/x",
                "https://localhost:47443/x"},
        Address{"private_origin", "velmora://localhost", "velmora://localhost", "velmora://localhost"},
        Address{"query_on_bare_origin", "velmora://localhost", "velmora://localhost?x",
                "velmora://localhost?x"},
        Address{"no_referer", "https://station.example", std::nullopt, "https://station.example"},
        // A referer that only begins like the origin belongs to another host or port.
        Address{"longer_host", "https://station.example", "https://station.example.evil/",
                "https://station.example"},
        Address{"other_port", "https://localhost", "https://localhost:8443/", "https://localhost"},
        Address{"other_site", "https://evil.example", "https://station.example/",
                "https://evil.example"},
        Address{"opaque_origin", "null", "https://station.example/", "null"},
        Address{"no_origin", std::nullopt, "https://station.example/", std::nullopt}),
    test::CaseName());

}  // namespace
}  // namespace velmora

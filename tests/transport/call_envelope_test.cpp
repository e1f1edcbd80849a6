// Opening a page call: the key before anything else, the limits, the JSON, and every member kept.
#include "bridge/transport/call_envelope.hpp"
#include "bridge/transport/json_depth.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using nlohmann::json;

// Hand-built envelopes go through open_call, and the tests check which of three results comes
// back: a CommandCall with the decoded members, a RefusedCall with a kind and a text, or a
// DroppedCall for a wrong key. honest() gives an envelope that opens, a test then changes the part
// it is about, and open() adds the right key, one page address and the main labels. The tests also
// pin the order of work: the key is compared first, and the caller check answers before arguments
// or options are decoded. The last test calls the JSON bounds scanner directly.
constexpr std::string_view kKey = "r:6ms]wX0b&Y?e4.z%1N";
const CallerLabels kMain{"main", "main"};

CallEnvelope honest(std::string_view payload = R"({"name":"Ada"})") {
  CallEnvelope envelope;
  envelope.invoke_key = kKey;
  envelope.cmd = "greet";
  envelope.callback = 17;
  // The largest unsigned 32-bit value: a trip through a signed or narrower type would change it.
  envelope.error = 4294967295U;
  envelope.payload = payload;
  return envelope;
}

// Passes no caller check and expects the shared key, so a test that wants a dropped call has to
// change the envelope's own key.
OpenedCall open(const CallEnvelope& envelope) {
  return open_call(envelope, kKey, {"https://station.example/listen?now=1", {}, {}}, kMain);
}

// A refused caller's arguments are never read: what would not even parse, or parse into millions of
// values, is refused with the check's text; an allowed one is read as before.
TEST(CallEnvelope, AsksTheCheckBeforeReadingArgumentsOrOptions) {
  // 1048577 levels that never close, far past the depth limit of 128, so any attempt to read it
  // would end in a different refusal.
  const std::string deep = "[" + std::string(1 << 20, '{');
  CallEnvelope envelope = honest(deep);
  envelope.cmd = "plugin:window|title";
  envelope.options = "{not json";
  std::optional<CommandCall> seen;
  // A returned text refuses the call and becomes the refusal's message word for word; nullopt lets
  // the call go on. The copy in seen shows what the check could know while the arguments were
  // still unread.
  const auto refuse = [&seen](const CommandCall& unread) -> std::optional<std::string> {
    seen = unread;
    return "Command " + unread.cmd + " not allowed by ACL";
  };
  // The order is the calling page, the top page, then the enclosing pages. All differ from the
  // address open() uses, so the check must have been given these very values.
  const CallerPages pages{"https://station.example/a", "https://ads.example/", {"https://ads.example/"}};
  const OpenedCall refused = open_call(envelope, kKey, pages, kMain, refuse);
  ASSERT_TRUE(std::holds_alternative<RefusedCall>(refused));
  EXPECT_EQ(std::get<RefusedCall>(refused).kind, RefusedCall::Kind::not_allowed);
  EXPECT_EQ(std::get<RefusedCall>(refused).message, "Command plugin:window|title not allowed by ACL");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->cmd, "plugin:window|title");
  EXPECT_EQ(seen->page_address, pages.page_address);
  EXPECT_EQ(seen->top_page_address, pages.top_page_address);
  EXPECT_EQ(seen->enclosing_page_addresses, pages.enclosing_page_addresses);
  EXPECT_EQ(seen->webview_label, kMain.webview);

  // The same envelope with a check that agrees: it is still refused, but now because of its
  // contents, so only the kind is compared.
  const OpenedCall let_through = open_call(envelope, kKey, pages, kMain, [](const CommandCall&) { return std::nullopt; });
  ASSERT_TRUE(std::holds_alternative<RefusedCall>(let_through));
  EXPECT_NE(std::get<RefusedCall>(let_through).kind, RefusedCall::Kind::not_allowed);
}

TEST(CallEnvelope, KeepsEveryMemberAndTheCommandNameExactly) {
  // Names that path or URL handling would rewrite, such as a/../b or %2e, must come out unchanged,
  // and an empty name still opens as a call.
  for (const std::string_view name : {"greet", "plugin:shell|open", "..", ".", "a/../b", "", "%2e"}) {
    CallEnvelope envelope = honest();
    envelope.cmd = name;
    envelope.options = R"({"headers":{"X-A":"й"}})";
    const OpenedCall opened = open(envelope);
    ASSERT_TRUE(std::holds_alternative<CommandCall>(opened)) << name;
    const auto& call = std::get<CommandCall>(opened);
    EXPECT_EQ(call.cmd, name);
    EXPECT_EQ(std::get<json>(call.payload), json({{"name", "Ada"}}));
    EXPECT_EQ(call.callback, 17U);
    EXPECT_EQ(call.error, 4294967295U);
    EXPECT_EQ(call.options, json({{"headers", {{"X-A", "й"}}}}));
    EXPECT_EQ(call.invoke_key, kKey);
    EXPECT_EQ(call.page_address, "https://station.example/listen?now=1");
    EXPECT_EQ(call.window_label, "main");
    EXPECT_EQ(call.webview_label, "main");
  }
}

TEST(CallEnvelope, RawBytesStayBytesAndNoOptionsStayAbsent) {
  // The explicit length matters: without it the string would end at the zero byte and hold one
  // byte instead of three.
  const std::string bytes("\x01\x00\xff", 3);
  CallEnvelope envelope = honest(bytes);
  envelope.encoding = PayloadEncoding::bytes;
  const OpenedCall opened = open(envelope);
  ASSERT_TRUE(std::holds_alternative<CommandCall>(opened));
  EXPECT_EQ(std::get<RawBytes>(std::get<CommandCall>(opened).payload), (RawBytes{1, 0, 255}));
  // Options that were not sent stay an empty optional, which is distinct from options holding a
  // JSON null.
  EXPECT_FALSE(std::get<CommandCall>(opened).options.has_value());
}

// Without the key nothing else is looked at: not the size, not the depth, not the JSON.
TEST(CallEnvelope, AWrongKeyDropsTheCallUnread) {
  // Breaks the size limit, the depth limit and JSON syntax at once, so a drop instead of a refusal
  // shows that none of them was consulted.
  const std::string huge(kMaxCallPayloadBytes + 1, '[');
  // A different key, an empty one, the right key short of its last character and the right key
  // with one character more: matching a prefix in either direction is not enough.
  for (const std::string_view key : {"0000000000000000000A", "", "r:6ms]wX0b&Y?e4.z%1", "r:6ms]wX0b&Y?e4.z%1NN"}) {
    for (const std::string_view payload : {std::string_view(huge), std::string_view("{nope")}) {
      CallEnvelope envelope = honest(payload);
      envelope.invoke_key = key;
      EXPECT_TRUE(std::holds_alternative<DroppedCall>(open(envelope))) << key;
    }
  }
}

TEST(CallEnvelope, UndecodableJsonIsRefusedWithTheDecodersMessage) {
  for (const bool in_options : {false, true}) {
    // Only one part is broken at a time; with sound arguments, a failure can come only from the
    // options, and the message prefix must say so.
    CallEnvelope envelope = honest(in_options ? "{}" : "{nope");
    if (in_options) envelope.options = "[1,";
    const OpenedCall opened = open(envelope);
    ASSERT_TRUE(std::holds_alternative<RefusedCall>(opened));
    const auto& refused = std::get<RefusedCall>(opened);
    EXPECT_EQ(refused.kind, RefusedCall::Kind::undecodable);
    EXPECT_TRUE(decoding_error_text(refused).starts_with(in_options ? "JSON error: options: "
                                                                    : "JSON error: arguments: "))
        << decoding_error_text(refused);
  }
}

// A page's text is UTF-16 and may hold lone surrogates; JSON.stringify writes them as escapes that
// a strict parser refuses. They read as U+FFFD, as TextEncoder encodes them; pairs and escaped
// backslashes stay what they are.
TEST(CallEnvelope, LoneSurrogatesReadAsReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    const char* sent;  // as JSON.stringify writes it
    json read;
  } cases[] = {
      {R"("a\ud800b")", "a" + fffd + "b"},
      {R"("a\uDBFFb")", "a" + fffd + "b"},
      {R"("\udc00")", fffd},
      {R"("\ud800")", fffd},
      {R"("\ud800\ud800\udc00")", fffd + "\xF0\x90\x80\x80"},
      {R"("\udc00\ud800")", fffd + fffd},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\\ud800")", "\\ud800"},
      {R"("\\\ud800")", "\\" + fffd},
      {R"({"\ud800":["\udfff"]})", json::object({{fffd, json::array({fffd})}})},
  };
  for (const auto& c : cases) {
    CallEnvelope envelope = honest(c.sent);
    // The same text goes in as arguments and as options, so both have to be mended alike.
    envelope.options = c.sent;
    const OpenedCall opened = open(envelope);
    ASSERT_TRUE(std::holds_alternative<CommandCall>(opened)) << c.sent;
    EXPECT_EQ(std::get<json>(std::get<CommandCall>(opened).payload), c.read) << c.sent;
    EXPECT_EQ(std::get<CommandCall>(opened).options, c.read) << c.sent;
  }
  // Still JSON or not as before: an escape cut short is no surrogate of ours to mend.
  EXPECT_TRUE(std::holds_alternative<RefusedCall>(open(honest(R"("\ud8")"))));
}

TEST(CallEnvelope, PayloadsAboveTheLimitsAreRefusedWithAClearText) {
  // 129 balanced levels: valid JSON whose only fault is being one level too deep.
  const std::string deep = std::string(kMaxCallJsonDepth + 1, '[') + std::string(kMaxCallJsonDepth + 1, ']');
  const std::string at_depth = std::string(kMaxCallJsonDepth, '[') + std::string(kMaxCallJsonDepth, ']');
  // The quotes count towards the size: 16777216 letters and two quotes make the 16777218 bytes in
  // the expected text.
  const std::string big_json = "\"" + std::string(kMaxCallPayloadBytes, 'a') + "\"";
  const std::string big_bytes(kMaxCallBytesPayload + 1, '\0');
  // Few bytes a value: 16 MiB of these would be millions of records.
  std::string many_records = "[{}";
  // Ends with 262144 empty objects inside one array, 262145 values in only 786433 bytes, so the
  // value limit is what refuses it and not the size limit.
  for (std::size_t i = 1; i < kMaxCallJsonValues; ++i) many_records += ",{}";
  many_records += "]";
  // The array and its values, one fewer than the limit: the limit exactly.
  std::string values_at_limit = "[0";
  for (std::size_t i = 2; i < kMaxCallJsonValues; ++i) values_at_limit += ",0";
  values_at_limit += "]";
  // With in_options set, payload travels as the options, and the arguments become an empty object
  // that cannot cause the refusal.
  struct Case {
    std::string_view payload;
    PayloadEncoding encoding;
    bool in_options;
    std::string text;
  };
  const Case cases[] = {
      {deep, PayloadEncoding::json, false,
       "Command greet refused: its arguments nest deeper than the limit of 128 levels"},
      {deep, PayloadEncoding::json, true,
       "Command greet refused: its options nest deeper than the limit of 128 levels"},
      {big_json, PayloadEncoding::json, false,
       "Command greet refused: its arguments hold 16777218 bytes, more than the limit of 16777216"},
      {big_bytes, PayloadEncoding::bytes, false,
       "Command greet refused: its arguments hold 67108865 bytes, more than the limit of 67108864"},
      {many_records, PayloadEncoding::json, false,
       "Command greet refused: its arguments hold more than the limit of 262144 values"},
      {many_records, PayloadEncoding::json, true,
       "Command greet refused: its options hold more than the limit of 262144 values"},
  };
  for (const Case& c : cases) {
    CallEnvelope envelope = honest(c.in_options ? std::string_view("{}") : c.payload);
    envelope.encoding = c.encoding;
    if (c.in_options) envelope.options = c.payload;
    const OpenedCall opened = open(envelope);
    ASSERT_TRUE(std::holds_alternative<RefusedCall>(opened)) << c.text;
    EXPECT_EQ(std::get<RefusedCall>(opened).kind, RefusedCall::Kind::over_limit);
    EXPECT_EQ(std::get<RefusedCall>(opened).message, c.text);
  }
  // The limits are inclusive: exactly 128 levels, and exactly 262144 values, still open.
  EXPECT_TRUE(std::holds_alternative<CommandCall>(open(honest(at_depth))));
  EXPECT_TRUE(std::holds_alternative<CommandCall>(open(honest(values_at_limit))));
}

TEST(CallEnvelope, TheNameIsCappedAndNoRefusalQuotesMuchOfThePage) {
  const std::string long_name(kMaxCommandNameBytes + 1, 'n');
  CallEnvelope envelope = honest("{}");
  envelope.cmd = long_name;
  OpenedCall opened = open(envelope);
  ASSERT_TRUE(std::holds_alternative<RefusedCall>(opened));
  // The text gives the name's length and not the name, unlike the other limit refusals, which can
  // quote a name that passed the cap.
  EXPECT_EQ(std::get<RefusedCall>(opened).message, "Command refused: its name holds 257 bytes, more than the limit of 256");

  const std::string name_at_limit(kMaxCommandNameBytes, 'n');
  envelope.cmd = name_at_limit;
  EXPECT_TRUE(std::holds_alternative<CommandCall>(open(envelope)));

  // The decoder quotes the token it stopped at: an unterminated string of megabytes.
  const std::string unterminated = "[\"" + std::string(std::size_t{4} << 20, 'x');
  // About 4 MiB, below the 16 MiB limit and only one level deep, so the text gets as far as the
  // decoder.
  opened = open(honest(unterminated));
  ASSERT_TRUE(std::holds_alternative<RefusedCall>(opened));
  EXPECT_LT(decoding_error_text(std::get<RefusedCall>(opened)).size(), 300u);
}

TEST(JsonDepth, BracketsInsideStringsAndEscapesDoNotCount) {
  // Three real levels: two arrays and the object. The escaped quote must not end its string, and
  // the escaped backslash must not keep the last string open.
  EXPECT_TRUE(json_depth_within(R"([["[[[[", "\"[[[[", {"a": "\\"}]])", 3));
  // If the quote after the two backslashes were taken as escaped, the string would swallow the
  // third bracket and the text would wrongly pass as two levels.
  EXPECT_FALSE(json_depth_within(R"([["\\", [1]]])", 2));
  // Surplus closing brackets neither fail the scan nor upset its count; it judges bounds, not
  // whether the text is valid JSON.
  EXPECT_TRUE(json_depth_within("]]]][", 1));
  EXPECT_FALSE(json_depth_within("{\"a\":{\"b\":{}}}", 2));
  EXPECT_TRUE(json_depth_within("", 0));
  // Values: separators and brackets outside strings, never fewer than the parser makes.
  EXPECT_EQ(json_bounds(R"({"a":1,"b":[2,3]})", 8, 5), JsonBounds::within);
  // The object, 1, the array, 2 and 3 are five values, so a limit of 4 is one too few; keys do not
  // count.
  EXPECT_EQ(json_bounds(R"({"a":1,"b":[2,3]})", 8, 4), JsonBounds::too_many_values);
  EXPECT_EQ(json_bounds(R"(["{,,,,[[", "\",,"])", 8, 3), JsonBounds::within);
  // Three levels against a limit of 2 are too deep even with plenty of values to spare.
  EXPECT_EQ(json_bounds("[[[]]]", 2, 100), JsonBounds::too_deep);
}

}  // namespace
}  // namespace velmora

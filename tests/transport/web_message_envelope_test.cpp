// The message-based call channel's framing: the call inside is opened as every transport opens
// it, with the page address the engine reported; a message that is no call is refused as
// undecodable; replies name the callback and the kind of settlement.
#include "bridge/transport/web_message_envelope.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// Messages are built as JSON, framed as text and given to open_web_message, which yields the
// callback to answer and the opened, refused or dropped call. The key has to stand at the very
// start of the text, so framed() controls the member order; a message without it there is dropped,
// and one with it is refused with a reason when the rest is wrong. The remaining tests cover the
// base64 form that carries bytes and the text of replies.
const CallerLabels kMainWindow{"main", "main"};
constexpr std::string_view kMessageKey = "0123456789abcdefghij";

json honest_call() {
  return {{"invokeKey", kMessageKey}, {"cmd", "greet"}, {"callback", 17}, {"error", 4294967295u},
          {"payload", R"({"name":"Ada"})"}, {"options", R"({"headers":{"a":"b"}})"}};
}

// The text the transport posts: the key first, the reply identifiers next, then the rest.
std::string framed(const json& call) {
  // A plain json object sorts its members by name and would put callback ahead of invokeKey; the
  // ordered kind keeps them as inserted.
  nlohmann::ordered_json message;
  for (const char* first : {"invokeKey", "callback", "error"}) {
    // The test for presence lets callers leave a member out on purpose, and indexing a const json
    // with a missing key is not allowed.
    if (call.contains(first)) message[first] = call[first];
  }
  for (const auto& [name, value] : call.items()) {
    if (!message.contains(name)) message[name] = value;
  }
  return message.dump();
}

TEST(WebMessageEnvelope, OpensTheCallWithThePageAddressTheEngineReported) {
  json message = honest_call();
  message["pageAddress"] = "http://velmora.localhost/";  // what a page says plays no part
  const WebMessageCall received = open_web_message(framed(message), kMessageKey, "https://elsewhere.example/a?b", kMainWindow);
  ASSERT_TRUE(std::holds_alternative<CommandCall>(received.opened));
  const CommandCall& call = std::get<CommandCall>(received.opened);
  EXPECT_EQ(received.callback, 17u);
  EXPECT_EQ(call.cmd, "greet");
  EXPECT_EQ(call.callback, 17u);
  EXPECT_EQ(call.error, 4294967295u);
  EXPECT_EQ(std::get<json>(call.payload), (json{{"name", "Ada"}}));
  EXPECT_EQ(call.options, (json{{"headers", {{"a", "b"}}}}));
  EXPECT_EQ(call.page_address, "https://elsewhere.example/a?b");
  EXPECT_EQ(call.window_label, "main");
}

TEST(WebMessageEnvelope, BytesTravelAsBase64AndAWrongKeyDropsTheCallUnread) {
  json message = honest_call();
  message.erase("payload");
  // The four characters stand for 0, 7, 63 and 63, whose 24 bits split into the bytes 0, 127 and
  // 255.
  message["bytes"] = "AH//";
  const WebMessageCall received = open_web_message(framed(message), kMessageKey, "http://velmora.localhost", kMainWindow);
  ASSERT_TRUE(std::holds_alternative<CommandCall>(received.opened));
  EXPECT_EQ(std::get<RawBytes>(std::get<CommandCall>(received.opened).payload), (RawBytes{0, 127, 255}));

  message["invokeKey"] = "not-the-key";
  // Arguments that would be refused under the right key: a drop shows that the key was compared
  // before they were read.
  message["payload"] = "{not json";
  EXPECT_TRUE(std::holds_alternative<DroppedCall>(
      open_web_message(framed(message), kMessageKey, "http://velmora.localhost", kMainWindow).opened));
}

// The transport writes the name and the arguments' text with JSON.stringify: a lone surrogate in
// either arrives as an escape, and reads as U+FFFD.
TEST(WebMessageEnvelope, LoneSurrogatesInTheNameOrTheArgumentsReadAsReplacementCharacters) {
  const std::string message = R"({"invokeKey":"0123456789abcdefghij","callback":17,"error":18,)"
                              R"("cmd":"greet\ud800","options":null,"payload":"[\"a\\ud800b\"]"})";
  const WebMessageCall received = open_web_message(message, kMessageKey, "http://velmora.localhost/", kMainWindow);
  ASSERT_TRUE(std::holds_alternative<CommandCall>(received.opened));
  const CommandCall& call = std::get<CommandCall>(received.opened);
  EXPECT_EQ(call.cmd, "greet\xEF\xBF\xBD");
  // The literal is split because b is a hex digit and would otherwise be read as part of the \xBD
  // escape.
  EXPECT_EQ(std::get<json>(call.payload), (json{"a\xEF\xBF\xBD" "b"}));
}

TEST(WebMessageEnvelope, RefusesAMessageThatIsNoCallAsUndecodable) {
  const auto without = [](const char* member) {
    json message = honest_call();
    message.erase(member);
    return framed(message);
  };
  const auto with = [](const char* member, json value) {
    json message = honest_call();
    message[member] = std::move(value);
    return framed(message);
  };
  // Left without its closing brace: the key can be read although the message cannot be parsed,
  // which makes it a refusal and not a drop.
  const std::string key_opening = R"({"invokeKey":")" + std::string(kMessageKey) + "\"";
  // The bytes rows keep a sound payload beside them and are refused all the same. AQI= is the
  // proper form of the bytes 1 and 2; AQI lacks the padding, and AQJ= sets a bit that belongs to
  // no byte. An object as payload makes two levels and is reported as no string, while the last
  // row makes four and already fails on depth.
  const struct {
    std::string message;
    std::string says;
  } cases[] = {
      {key_opening + ",not json", "parse error"},
      {without("cmd"), "missing field `cmd`"},
      {without("payload"), "missing field `payload`"},
      {with("cmd", 5), "`cmd` is not a string"},
      {with("callback", -1), "`callback` is not an unsigned 32-bit number"},
      {with("error", 4294967296u), "`error` is not an unsigned 32-bit number"},
      {with("bytes", json::array({1, 2})), "`bytes` is not a base64 text"},
      {with("bytes", "AQI"), "`bytes` is not valid base64"},
      {with("bytes", "AQJ="), "`bytes` is not valid base64"},
      {with("bytes", "AQ*="), "`bytes` is not valid base64"},
      {with("payload", json{{"name", "Ada"}}), "`payload` is not a string"},
      {with("payload", json{{"a", {{"b", {{"c", 1}}}}}}), "nested deeper"},
  };
  for (const auto& each : cases) {
    const WebMessageCall received = open_web_message(each.message, kMessageKey, "http://velmora.localhost", kMainWindow);
    ASSERT_TRUE(std::holds_alternative<RefusedCall>(received.opened)) << each.says;
    EXPECT_EQ(std::get<RefusedCall>(received.opened).kind, RefusedCall::Kind::undecodable);
    EXPECT_THAT(std::get<RefusedCall>(received.opened).message, HasSubstr(each.says));
  }
  // Without the key at its place the message is dropped unread, whatever else it holds.
  json key_last = honest_call();
  key_last.erase("invokeKey");
  // Cuts off the closing brace and appends the right key as the last member: valid JSON with every
  // member present, yet dropped because of where the key stands.
  const std::string key_elsewhere = key_last.dump().substr(0, key_last.dump().size() - 1) + R"(,"invokeKey":")" +
                                    std::string(kMessageKey) + R"("})";
  for (const std::string& unkeyed : {std::string("not json"), std::string(R"("a string")"), without("invokeKey"),
                                     key_elsewhere, R"({"invokeKey":")" + std::string(kMessageKey) + "x\"}"}) {
    EXPECT_TRUE(std::holds_alternative<DroppedCall>(
        open_web_message(unkeyed, kMessageKey, "http://velmora.localhost", kMainWindow).opened))
        << unkeyed;
  }
  // Arguments that do not parse are the shared envelope's refusal, answered to the callback.
  const WebMessageCall bad_arguments =
      open_web_message(with("payload", "{not json"), kMessageKey, "http://velmora.localhost", kMainWindow);
  // The payload is a proper string, so the framing accepts it and the refusal comes from parsing
  // the arguments; the callback is kept so that the page can be told.
  ASSERT_TRUE(std::holds_alternative<RefusedCall>(bad_arguments.opened));
  EXPECT_EQ(bad_arguments.callback, 17u);
}

// A message above the cap is answered from its first characters: the key, then the callback.
TEST(WebMessageEnvelope, AnOversizedCallIsRefusedWithTheLimitUnreadAndWithoutTheKeyDropped) {
  json huge = honest_call();
  // The payload alone fills the cap, so the other members push the message over it.
  huge["payload"] = std::string(kMaxWebMessageBytes, 'a');
  const std::string message = framed(huge);
  const WebMessageCall whole = open_web_message(message, kMessageKey, "http://velmora.localhost", kMainWindow);
  // Gets just the head and the full length, for a caller that does not hand over the whole text;
  // it must reach the same answer as the full message does.
  const WebMessageCall head =
      refuse_oversized_web_message(std::string_view(message).substr(0, kWebMessageHeadLength), message.size(), kMessageKey);
  for (const WebMessageCall& received : {whole, head}) {
    ASSERT_TRUE(std::holds_alternative<RefusedCall>(received.opened));
    EXPECT_EQ(std::get<RefusedCall>(received.opened).kind, RefusedCall::Kind::over_limit);
    EXPECT_THAT(std::get<RefusedCall>(received.opened).message,
                HasSubstr("more than the limit of " + std::to_string(kMaxWebMessageBytes)));
    EXPECT_EQ(received.callback, 17u);
  }
  // As long as the right key, so its characters and not its length give it away; even above the
  // cap, a wrong key earns no answer.
  huge["invokeKey"] = "not-the-key-00000000";
  EXPECT_TRUE(std::holds_alternative<DroppedCall>(
      open_web_message(framed(huge), kMessageKey, "http://velmora.localhost", kMainWindow).opened));
}

TEST(Base64, EncodesWithPaddingAndDecodesOnlyCanonicalText) {
  const std::string all = [] {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
  }();
  for (std::size_t size = 0; size <= 5; ++size) {
    // Sizes 0 to 5 cover the empty text and each padding length twice. Bytes from 250 up are
    // negative where char is signed, so a sign carried into the bit shifts would show.
    const std::string bytes = all.substr(250, size);
    const std::string text = base64_encode(bytes);
    EXPECT_EQ(text.size(), base64_length(size));
    EXPECT_EQ(base64_decode(text), bytes) << text;
  }
  EXPECT_EQ(base64_encode("Man"), "TWFu");
  EXPECT_EQ(base64_encode("Ma"), "TWE=");
  EXPECT_EQ(base64_encode("M"), "TQ==");
  EXPECT_EQ(base64_decode(base64_encode(all)), all);
  // TR== and TWF= carry leftover bits that are not zero, so they would be second spellings of M
  // and Ma. The others have missing or misplaced padding, a space, or the URL alphabet's
  // characters.
  for (const std::string_view bad : {"TQ", "TQ=", "TR==", "TWF=", "T===", "====", "TW E", "TQ==TQ==", "T-8_"}) {
    EXPECT_FALSE(base64_decode(bad).has_value()) << bad;
  }
}

TEST(WebMessageEnvelope, RepliesNameTheCallbackAndTheKindOfSettlement) {
  // The body is itself JSON text inside the JSON message, hence the inner quotes. Kind 0 is a
  // resolved value, 1 a rejected one and 2 resolved bytes, whose body is base64.
  EXPECT_EQ(json::parse(web_message_reply({Reply::Outcome::success, json("Hello")}, 7)),
            (json{{"velmoraReply", 7}, {"kind", 0}, {"body", "\"Hello\""}}));
  EXPECT_EQ(json::parse(web_message_reply({Reply::Outcome::failure, json("no")}, 7)),
            (json{{"velmoraReply", 7}, {"kind", 1}, {"body", "\"no\""}}));
  EXPECT_EQ(json::parse(web_message_reply({Reply::Outcome::success, RawBytes{1, 2}}, 7)),
            (json{{"velmoraReply", 7}, {"kind", 2}, {"body", "AQI="}}));
  // A failure text quoting bytes that are not UTF-8 still encodes.
  EXPECT_NO_THROW((void)web_message_reply({Reply::Outcome::failure, json(std::string("\xff"))}, 1));
}

}  // namespace
}  // namespace velmora

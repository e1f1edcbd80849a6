// The message-based call channel's encoding: the page address is the engine's, malformed or
// oversized messages are refused as undecodable, and replies name the identifier to settle.
#include "shell/common/web_message_envelope.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// Takes calls through decode_web_message and replies through web_message_reply, the two directions
// of the message channel. Decoding yields either a CommandCall, with the caller's labels and page
// address supplied from outside the message, or a CallRefusal with a text. The cases start from
// the same well-formed call and change one member at a time. Replies are parsed again before
// comparison, so the order of members does not matter.
const CallerLabels kMain{"main", "main"};

json honest_call() {
  // The error identifier is 4294967295, the largest value 32 bits hold, so the decoding test also
  // covers the upper end of the range.
  return {{"invokeKey", "key"}, {"cmd", "greet"}, {"callback", 17}, {"error", 4294967295u},
          {"payload", {{"name", "Ada"}}}, {"options", {{"headers", {{"a", "b"}}}}}};
}

TEST(WebMessageEnvelope, DecodesEveryMemberAndTakesThePageAddressFromTheEngine) {
  json message = honest_call();
  message["pageAddress"] = "http://velmora.localhost/";  // what a page says plays no part
  const DecodedCall decoded = decode_web_message(message.dump(), "https://elsewhere.example/a?b", kMain);
  ASSERT_TRUE(std::holds_alternative<CommandCall>(decoded));
  const CommandCall& call = std::get<CommandCall>(decoded);
  EXPECT_EQ(call.invoke_key, "key");
  EXPECT_EQ(call.cmd, "greet");
  EXPECT_EQ(call.callback, 17u);
  EXPECT_EQ(call.error, 4294967295u);
  EXPECT_EQ(std::get<json>(call.payload), (json{{"name", "Ada"}}));
  EXPECT_EQ(call.options, (json{{"headers", {{"a", "b"}}}}));
  EXPECT_EQ(call.page_address, "https://elsewhere.example/a?b");
  EXPECT_EQ(call.window_label, "main");
  EXPECT_EQ(call.webview_label, "main");
}

TEST(WebMessageEnvelope, BytesTravelAsAnArrayOfByteValues) {
  json message = honest_call();
  // With bytes present the payload member may be absent; without either, the call is refused for a
  // missing payload.
  message.erase("payload");
  message["bytes"] = {0, 127, 255};
  const DecodedCall decoded = decode_web_message(message.dump(), "http://velmora.localhost", kMain);
  ASSERT_TRUE(std::holds_alternative<CommandCall>(decoded));
  EXPECT_EQ(std::get<RawBytes>(std::get<CommandCall>(decoded).payload), (RawBytes{0, 127, 255}));
}

TEST(WebMessageEnvelope, RefusesWhatIsNoCallAsUndecodable) {
  // Each helper alters one member of a good call, so the refusal can only come from that member.
  const auto without = [](const char* member) {
    json message = honest_call();
    message.erase(member);
    return message.dump();
  };
  const auto with = [](const char* member, json value) {
    json message = honest_call();
    message[member] = std::move(value);
    return message.dump();
  };
  const struct {
    std::string message;
    std::string says;
  } cases[] = {
      {"not json", "parse error"},
      {R"("a string")", "a call is a JSON object"},
      {without("cmd"), "missing field `cmd`"},
      {without("invokeKey"), "missing field `invokeKey`"},
      {without("payload"), "missing field `payload`"},
      {with("cmd", 5), "`cmd` is not a string"},
      {with("callback", -1), "`callback` is not an unsigned 32-bit number"},
      {with("error", 4294967296u), "`error` is not an unsigned 32-bit number"},
      {with("bytes", json::array({256})), "not a byte"},
      {with("bytes", "AQI="), "`bytes` is not an array"},
      {std::string(kMaxWebMessageDepth + 8, '[') + std::string(kMaxWebMessageDepth + 8, ']'), "nested deeper"},
      {std::string(kMaxWebMessageBytes + 1, ' '), "larger than"},
  };
  for (const auto& each : cases) {
    const DecodedCall decoded = decode_web_message(each.message, "http://velmora.localhost", kMain);
    // The failure output names the expected text, not the message, which can be longer than the
    // size limit.
    ASSERT_TRUE(std::holds_alternative<CallRefusal>(decoded)) << each.says;
    EXPECT_EQ(std::get<CallRefusal>(decoded).kind, CallRefusal::Kind::undecodable);
    EXPECT_THAT(std::get<CallRefusal>(decoded).message, HasSubstr(each.says));
  }
}

TEST(WebMessageEnvelope, RepliesNameTheIdentifierToRunAndTheOneToDrop) {
  // The first number is the success callback and the second the error one. Success puts 7 in id
  // and 8 in other, and failure swaps them, so the page runs one and drops the other.
  EXPECT_EQ(json::parse(web_message_reply({Reply::Outcome::success, json("Hello")}, 7, 8)),
            (json{{"id", 7}, {"other", 8}, {"value", "Hello"}}));
  EXPECT_EQ(json::parse(web_message_reply({Reply::Outcome::failure, json("no")}, 7, 8)),
            (json{{"id", 8}, {"other", 7}, {"value", "no"}}));
  // Raw bytes travel under their own member, so the page can tell them from a JSON array in value.
  EXPECT_EQ(json::parse(web_message_reply({Reply::Outcome::success, RawBytes{1, 2}}, 7, 8)),
            (json{{"id", 7}, {"other", 8}, {"bytes", {1, 2}}}));
  // A failure text quoting bytes that are not UTF-8 still encodes.
  EXPECT_NO_THROW((void)web_message_reply({Reply::Outcome::failure, json(std::string("\xff"))}, 1, 2));
}

}  // namespace
}  // namespace velmora

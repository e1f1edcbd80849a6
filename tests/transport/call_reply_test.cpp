// Encoding replies for the bridge script: JSON for values, bytes as they are, bad UTF-8 replaced.
#include "bridge/transport/call_reply.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using nlohmann::json;

// Replies go through encode_reply, and the kind and body are compared: a JSON value becomes its
// JSON text, quotes included, with success and failure told apart by the kind, while raw bytes
// form the body unchanged.
TEST(CallReply, ValuesAreJsonBytesAreBytes) {
  const EncodedReply resolved = encode_reply({Reply::Outcome::success, json("Hello")});
  EXPECT_EQ(resolved.kind, ReplyKind::resolved_json);
  EXPECT_EQ(resolved.body, "\"Hello\"");

  const EncodedReply rejected = encode_reply({Reply::Outcome::failure, json("Command x not found")});
  EXPECT_EQ(rejected.kind, ReplyKind::rejected_json);
  EXPECT_EQ(rejected.body, "\"Command x not found\"");

  const EncodedReply bytes = encode_reply({Reply::Outcome::success, RawBytes{0, 1, 255}});
  EXPECT_EQ(bytes.kind, ReplyKind::resolved_bytes);
  EXPECT_EQ(bytes.body, std::string("\x00\x01\xff", 3));
}

TEST(CallReply, AFailureQuotingBadUtf8StillEncodes) {
  // The json library's default dump throws on invalid UTF-8, so encoding has to ask for
  // replacement instead.
  const EncodedReply rejected = encode_reply({Reply::Outcome::failure, json("Command \xff not found")});
  EXPECT_EQ(json::parse(rejected.body), json("Command \xEF\xBF\xBD not found"));
}

}  // namespace
}  // namespace velmora

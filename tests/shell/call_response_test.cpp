// The call endpoint's answers: what the bridge script reads, and who may read it.
#include "shell/common/call_response.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using nlohmann::json;

// Checks how replies, dropped calls and refusals turn into endpoint responses: status, body, and
// the headers that matter to the page. Three functions build them, each given the caller's origin,
// which comes back in Access-Control-Allow-Origin so that the browser lets that page read the
// answer. This constant is the origin used throughout, except where its absence is tested.
const std::optional<std::string> kStation = "https://station.example";

// Returns the first header whose name matches exactly, case included, or nullopt, which lets a
// test state that a header must be absent.
std::optional<std::string> header(const EndpointResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) {
      return value;
    }
  }
  return std::nullopt;
}

TEST(CallResponse, SuccessAndFailureAreJsonForTheCallingOriginOnly) {
  const auto resolved = reply_response({Reply::Outcome::success, json("Hello")}, kStation);
  EXPECT_EQ(resolved.status, 200);
  // The body is JSON text, so a string reply keeps its quotes.
  EXPECT_EQ(resolved.body, "\"Hello\"");
  EXPECT_EQ(header(resolved, "Content-Type"), "application/json");
  EXPECT_EQ(header(resolved, "Access-Control-Allow-Origin"), kStation);

  const auto rejected = reply_response({Reply::Outcome::failure, json("Command x not found")}, kStation);
  EXPECT_EQ(rejected.status, 400);
  EXPECT_EQ(rejected.body, "\"Command x not found\"");
}

TEST(CallResponse, BytesTravelAsTheyAre) {
  const auto answer = reply_response({Reply::Outcome::success, RawBytes{0, 255, 10}}, kStation);
  EXPECT_EQ(answer.status, 200);
  // The explicit length keeps the leading zero byte, which would otherwise make the expected
  // string empty.
  EXPECT_EQ(answer.body, std::string("\x00\xff\n", 3));
  EXPECT_EQ(header(answer, "Content-Type"), "application/octet-stream");
}

// A command name from the request path need not be UTF-8; its failure text must still go out.
TEST(CallResponse, AFailureTextThatIsNotUtf8IsRepairedNotThrown) {
  // By default nlohmann::json throws when it serializes invalid UTF-8. Here the byte FF must come
  // out as EF BF BD, the encoding of U+FFFD.
  const auto answer = reply_response({Reply::Outcome::failure, json("Command \xff not found")}, kStation);
  EXPECT_EQ(answer.status, 400);
  EXPECT_EQ(json::parse(answer.body), json("Command \xEF\xBF\xBD not found"));
}

TEST(CallResponse, ADroppedCallGetsNoContentAndNoValue) {
  const auto answer = dropped_call_response(kStation);
  EXPECT_EQ(answer.status, 204);
  EXPECT_EQ(answer.body, "");
  EXPECT_EQ(header(answer, "Content-Type"), std::nullopt);
}

TEST(CallResponse, RefusalsSayWhyAndNeverOpenToEveryOrigin) {
  const auto undecodable =
      refusal_response({CallRefusal::Kind::undecodable, "arguments: bad"}, kStation);
  EXPECT_EQ(undecodable.status, 400);
  EXPECT_EQ(json::parse(undecodable.body), json("JSON error: arguments: bad"));

  // Without an origin there is nobody to open the answer to, so the header is left out and not set
  // to "*". The body is plain text here, not JSON.
  const auto stray = refusal_response({CallRefusal::Kind::not_a_call, "Not a command call"}, std::nullopt);
  EXPECT_EQ(stray.status, 404);
  EXPECT_EQ(stray.body, "Not a command call");
  EXPECT_EQ(header(stray, "Access-Control-Allow-Origin"), std::nullopt);
}

}  // namespace
}  // namespace velmora

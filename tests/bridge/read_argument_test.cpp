// read_argument's order of checks and its optional arguments, beyond what greet and open show.
#include "bridge/dispatch/read_argument.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using nlohmann::json;

CommandCall call_with(Payload payload) {
  CommandCall call;
  call.cmd = "open";
  call.payload = std::move(payload);
  return call;
}

std::string failure_of(const TextArgument& argument) {
  const auto* failure = std::get_if<ArgumentFailure>(&argument);
  return failure ? failure->text : "(no failure)";
}

TEST(ReadArgument, AnEmptyKeyFailsBeforeThePayloadIsLookedAt) {
  EXPECT_EQ(failure_of(read_argument(call_with(RawBytes{}), "", Presence::required, "a string")),
            "invalid args `` for command `open`: command open has an argument with no name with a non-optional value");
}

TEST(ReadArgument, OptionalArgumentsAreAbsentWhenMissingOrNull) {
  for (const Payload& payload : {Payload{json::object()}, Payload{json{{"with", nullptr}}}, Payload{json("text")},
                                 Payload{json::array({"with"})}, Payload{json{{"With", "firefox"}}}}) {
    const auto argument = read_argument(call_with(payload), "with", Presence::optional, "a string");
    ASSERT_TRUE(std::holds_alternative<std::optional<std::string>>(argument)) << failure_of(argument);
    EXPECT_FALSE(std::get<std::optional<std::string>>(argument).has_value());
  }
}

TEST(ReadArgument, BytesPayloadFailsEvenForOptionalArguments) {
  EXPECT_EQ(failure_of(read_argument(call_with(RawBytes{1}), "with", Presence::optional, "a string")),
            "invalid args `with` for command `open`: command open expected a value for key with but the IPC call "
            "used a bytes payload");
}

TEST(ReadArgument, DescribesTheValueOfTheWrongType) {
  const std::string prefix = "invalid args `path` for command `open`: invalid type: ";
  for (const auto& [value, description] : std::vector<std::pair<json, std::string>>{
           {json(nullptr), "null"},
           {json(true), "boolean `true`"},
           {json(-7), "integer `-7`"},
           {json(7u), "integer `7`"},
           {json(1.5), "floating point `1.5`"},
           {json::array({1}), "a sequence"},
           {json::object(), "a map"}}) {
    EXPECT_EQ(failure_of(read_argument(call_with(json{{"path", value}}), "path", Presence::required, "a string")),
              prefix + description + ", expected a string");
  }
}

}  // namespace
}  // namespace velmora

// read_argument's order of checks and its optional arguments, beyond what greet and open show.
#include "bridge/dispatch/read_argument.hpp"

#include <gmock/gmock.h>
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

template <typename T>
std::string failure_of(const Argument<T>& argument) {
  const auto* failure = std::get_if<ArgumentFailure>(&argument);
  return failure ? failure->text : "(no failure)";
}

template <typename T>
T value_of(const Argument<T>& argument) {
  const auto* value = std::get_if<std::optional<T>>(&argument);
  if (value == nullptr || !value->has_value()) {
    ADD_FAILURE() << failure_of(argument);
    return T{};
  }
  return **value;
}

CommandCall call_of(std::string command, json payload) {
  CommandCall call;
  call.cmd = std::move(command);
  call.payload = std::move(payload);
  return call;
}

TEST(ReadArgument, TypedArgumentsShareTheLookupRules) {
  const CommandCall call = call_of("size", json::object());
  EXPECT_EQ(failure_of(read_integer_argument(call, "rid", Presence::required, "u32", 0, 10)),
            "invalid args `rid` for command `size`: command size missing required key rid");
  EXPECT_EQ(failure_of(read_bool_argument(call_with(RawBytes{}), "on", Presence::required, "a boolean")),
            "invalid args `on` for command `open`: command open expected a value for key on but the IPC call used a "
            "bytes payload");
  const auto absent = read_text_list_argument(call_of("join", json{{"paths", nullptr}}), "paths", Presence::optional,
                                              "a sequence");
  EXPECT_FALSE(std::get<std::optional<std::vector<std::string>>>(absent).has_value());
  // A required argument does not take null as absent: it is a value of the wrong type...
  EXPECT_EQ(failure_of(read_number_argument(call_of("x", json{{"n", nullptr}}), "n", Presence::required, "a number")),
            "invalid args `n` for command `x`: invalid type: null, expected a number");
  // ...unless any value will do.
  EXPECT_TRUE(value_of(read_json_argument(call_of("emit", json{{"payload", nullptr}}), "payload", Presence::required))
                  .is_null());
}

TEST(ReadArgument, IntegersAreWholeNumbersInRange) {
  const std::string prefix = "invalid args `width` for command `new`: ";
  const auto read = [](json value) {
    return read_integer_argument(call_of("new", json{{"width", std::move(value)}}), "width", Presence::required, "u32",
                                 0, 4096);
  };
  EXPECT_EQ(value_of(read(7)), 7);
  EXPECT_EQ(value_of(read(7u)), 7);
  EXPECT_EQ(value_of(read(7.0)), 7);  // page scripts have one kind of number
  EXPECT_EQ(value_of(read(0)), 0);
  EXPECT_EQ(value_of(read(4096)), 4096);
  for (const auto& [value, detail] : std::vector<std::pair<json, std::string>>{
           {json(4097), "invalid value: integer `4097`, expected u32"},
           {json(-1), "invalid value: integer `-1`, expected u32"},
           {json(-1.0), "invalid value: floating point `-1.0`, expected u32"},
           {json(7.5), "invalid type: floating point `7.5`, expected u32"},
           {json(1e300), "invalid value: floating point `1e+300`, expected u32"},
           {json(9223372036854775808.0), "invalid value: floating point `9.223372036854776e+18`, expected u32"},
           {json(18446744073709551615u), "invalid value: integer `18446744073709551615`, expected u32"},
           {json("7"), "invalid type: a string, expected u32"},
           {json(true), "invalid type: boolean `true`, expected u32"}}) {
    EXPECT_EQ(failure_of(read(value)), prefix + detail) << value.dump();
  }
}

// The JSON reader keeps non-negative numbers as unsigned ones; the minimum holds for them too.
TEST(ReadArgument, AMinimumAboveZeroHoldsForEveryKindOfNumber) {
  const auto read = [](json value) {
    return read_integer_argument(call_of("new", json{{"width", std::move(value)}}), "width", Presence::required,
                                 "a width from 1 to 9", 1, 9);
  };
  EXPECT_EQ(value_of(read(json::parse("1"))), 1);
  for (const char* text : {"0", "0.0", "-0", "-1"}) {
    EXPECT_THAT(failure_of(read(json::parse(text))), ::testing::EndsWith(", expected a width from 1 to 9")) << text;
    EXPECT_THAT(failure_of(read(json::parse(text))), ::testing::HasSubstr("invalid value: ")) << text;
  }
}

TEST(ReadArgument, NumbersAndBooleans) {
  EXPECT_EQ(value_of(read_number_argument(call_of("p", json{{"x", 1.5}}), "x", Presence::required, "f64")), 1.5);
  EXPECT_EQ(value_of(read_number_argument(call_of("p", json{{"x", -3}}), "x", Presence::required, "f64")), -3.0);
  EXPECT_EQ(failure_of(read_number_argument(call_of("p", json{{"x", "1"}}), "x", Presence::required, "f64")),
            "invalid args `x` for command `p`: invalid type: a string, expected f64");
  EXPECT_TRUE(value_of(read_bool_argument(call_of("b", json{{"on", true}}), "on", Presence::required, "a boolean")));
  EXPECT_EQ(failure_of(read_bool_argument(call_of("b", json{{"on", 1}}), "on", Presence::required, "a boolean")),
            "invalid args `on` for command `b`: invalid type: integer `1`, expected a boolean");
}

TEST(ReadArgument, TextListsDescribeTheWrongElement) {
  EXPECT_EQ(value_of(read_text_list_argument(call_of("join", json{{"paths", {"a", "", "b"}}}), "paths",
                                             Presence::required, "a sequence")),
            (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(value_of(read_text_list_argument(call_of("join", json{{"paths", json::array()}}), "paths",
                                               Presence::required, "a sequence"))
                  .empty());
  EXPECT_EQ(failure_of(read_text_list_argument(call_of("join", json{{"paths", {"a", 2}}}), "paths", Presence::required,
                                               "a sequence")),
            "invalid args `paths` for command `join`: invalid type: integer `2`, expected a string");
  EXPECT_EQ(failure_of(read_text_list_argument(call_of("join", json{{"paths", "a"}}), "paths", Presence::required,
                                               "a sequence")),
            "invalid args `paths` for command `join`: invalid type: a string, expected a sequence");
}

TEST(ReadArgument, ByteListsAreBoundedAndCheckedElementByElement) {
  const auto read = [](json bytes) {
    return read_byte_list_argument(call_of("from_bytes", json{{"bytes", std::move(bytes)}}), "bytes",
                                   Presence::required, "a sequence of bytes", 4);
  };
  EXPECT_EQ(value_of(read({0, 255, 7.0, 128})), (RawBytes{0, 255, 7, 128}));
  const std::string prefix = "invalid args `bytes` for command `from_bytes`: ";
  EXPECT_EQ(failure_of(read({1, 2, 3, 4, 5})), prefix + "invalid length 5, expected at most 4 bytes");
  EXPECT_EQ(failure_of(read({1, 256})), prefix + "invalid value: integer `256`, expected a byte from 0 to 255");
  EXPECT_EQ(failure_of(read({-1})), prefix + "invalid value: integer `-1`, expected a byte from 0 to 255");
  EXPECT_EQ(failure_of(read({0.5})), prefix + "invalid type: floating point `0.5`, expected a byte from 0 to 255");
  EXPECT_EQ(failure_of(read({"1"})), prefix + "invalid type: a string, expected a byte from 0 to 255");
  EXPECT_EQ(failure_of(read(json::object())), prefix + "invalid type: a map, expected a sequence of bytes");
}

// A raw-bytes call: the bytes are the byte argument, the other arguments its options' headers.
TEST(ReadArgument, RawBytesAreTheByteArgumentAndHeadersCarryTheRest) {
  CommandCall call = call_of("new", json::object());
  call.payload = RawBytes{1, 2, 3, 4};
  call.options = json{{"headers", {{"width", 1}, {"label", nullptr}}}};
  EXPECT_EQ(value_of(read_byte_list_argument(call, "rgba", Presence::required, "a sequence of bytes", 4)),
            (RawBytes{1, 2, 3, 4}));
  EXPECT_EQ(failure_of(read_byte_list_argument(call, "rgba", Presence::required, "a sequence of bytes", 3)),
            "invalid args `rgba` for command `new`: invalid length 4, expected at most 3 bytes");
  EXPECT_EQ(value_of(read_integer_argument(call, "width", Presence::required, "a width", 1, 9)), 1);
  const TextArgument label = read_argument(call, "label", Presence::optional, "a string");
  ASSERT_TRUE(std::holds_alternative<std::optional<std::string>>(label)) << failure_of(label);
  EXPECT_FALSE(std::get<std::optional<std::string>>(label).has_value());
  const std::string no_header =
      "invalid args `height` for command `new`: command new expected a value for key height but the IPC call used "
      "a bytes payload";
  EXPECT_EQ(failure_of(read_integer_argument(call, "height", Presence::required, "a height", 1, 9)), no_header);
  for (const json& options : {json(nullptr), json{{"headers", "height"}}, json{{"height", 1}}}) {
    call.options = options;
    EXPECT_EQ(failure_of(read_integer_argument(call, "height", Presence::required, "a height", 1, 9)), no_header)
        << options.dump();
  }
}

TEST(ReadArgument, ObjectsAreRecordsOnly) {
  EXPECT_EQ(value_of(read_object_argument(call_of("emit", json{{"target", {{"kind", "Any"}}}}), "target",
                                          Presence::required, "a map")),
            (json{{"kind", "Any"}}));
  EXPECT_EQ(failure_of(read_object_argument(call_of("emit", json{{"target", json::array()}}), "target",
                                            Presence::required, "a map")),
            "invalid args `target` for command `emit`: invalid type: a sequence, expected a map");
}

TEST(ReadArgument, TakeTurnsTheFirstFailureIntoACommandFailure) {
  EXPECT_EQ(*take(read_argument(call_of("x", json{{"a", "b"}}), "a", Presence::required, "a string")), "b");
  EXPECT_FALSE(take(read_argument(call_of("x", json::object()), "a", Presence::optional, "a string")).has_value());
  try {
    (void)take(read_argument(call_of("x", json::object()), "a", Presence::required, "a string"));
    ADD_FAILURE() << "no failure";
  } catch (const CommandFailure& failure) {
    EXPECT_STREQ(failure.what(), "invalid args `a` for command `x`: command x missing required key a");
  }
}

}  // namespace
}  // namespace velmora

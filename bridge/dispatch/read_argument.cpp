// Reads named arguments of every type, with the failure details pages see.
#include "bridge/dispatch/read_argument.hpp"

#include <cmath>

namespace velmora {
namespace {

using nlohmann::json;

// A short description of a wrongly typed value, for the "invalid type: " detail.
std::string describe(const json& value) {
  // Only booleans and numbers are quoted by value; strings, arrays and objects are named by kind,
  // so the description stays short however much the page sent.
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case json::value_t::array: return "a sequence";
    case json::value_t::object: return "a map";
    case json::value_t::binary: return "a byte array";
    case json::value_t::string: return "a string";
    case json::value_t::discarded: break;
  }
  return "an unreadable value";
}

std::string type_mismatch(const json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

// The member named `key`, or what ends the reading first: a failure, or absence.
struct Lookup {
  // Points into the call's payload or options, so it holds only while the call is alive and
  // unchanged. Null without a failure means an absent optional argument.
  const json* value = nullptr;
  std::optional<ArgumentFailure> failure;
};

// The member `key` of the options' "headers" record, if the call has one.
const json* find_header(const CommandCall& call, std::string_view key) {
  // Missing options, options that are no record and headers that are no record all end in null,
  // the same answer as a missing member.
  if (!call.options || !call.options->is_object()) return nullptr;
  const auto headers = call.options->find("headers");
  if (headers == call.options->end() || !headers->is_object()) return nullptr;
  const auto member = headers->find(key);
  return member == headers->end() ? nullptr : &*member;
}

// Ends in one of three ways: a pointer to the value, a failure with its full text, or an empty
// Lookup for an absent optional argument. The payload's kind decides where the key is looked up.
Lookup find_member(const CommandCall& call, std::string_view key, Presence presence) {
  const std::string command = call.cmd;
  const auto fail = [&](const std::string& detail) {
    return Lookup{nullptr, ArgumentFailure{invalid_args_text(key, command, detail)}};
  };
  // Refused before the payload is looked at, so a member whose name is the empty string can never
  // be matched.
  if (key.empty()) return fail("command " + command + " has an argument with no name with a non-optional value");
  const auto* object = std::get_if<json>(&call.payload);
  if (object == nullptr) {
    // The bytes stand for the command's byte argument; the others travel as the call's headers.
    const json* header = find_header(call, key);
    // On a bytes call a missing header fails even for an optional argument; only a header that is
    // present and null counts as absent.
    if (header == nullptr) {
      return fail("command " + command + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
    }
    if (header->is_null() && presence == Presence::optional) return {};
    return Lookup{header, std::nullopt};
  }
  // A JSON payload that is no object, such as an array, takes the end iterator and so is treated
  // like a record without the key.
  const auto member = object->is_object() ? object->find(key) : object->end();
  if (member == object->end()) {
    if (presence == Presence::optional) return {};
    return fail("command " + command + " missing required key " + std::string(key));
  }
  // A null for a required argument goes on as a value: the typed converters reject it as "invalid
  // type: null", while read_json_argument hands it over.
  if (member->is_null() && presence == Presence::optional) return {};
  return Lookup{&*member, std::nullopt};
}

// The detail of a value that does not convert to the argument's type.
struct Detail {
  // A type of its own, so that when T is std::string the variant still tells a failure text from a
  // converted value.
  std::string text;
};

template <typename T>
using Converted = std::variant<T, Detail>;

// Reads the member with `convert`, which gives the value or a failure detail.
template <typename T, typename Convert>
Argument<T> read_with(const CommandCall& call, std::string_view key, Presence presence, Convert convert) {
  // Failure is tested before absence because both leave the value pointer null. The converter
  // therefore only ever sees a member that exists.
  Lookup lookup = find_member(call, key, presence);
  if (lookup.failure) return std::move(*lookup.failure);
  if (lookup.value == nullptr) return std::optional<T>{};
  Converted<T> converted = convert(*lookup.value);
  if (auto* detail = std::get_if<Detail>(&converted)) {
    // Converters return the bare detail; the key and command are added here, once for all readers.
    return ArgumentFailure{invalid_args_text(key, call.cmd, detail->text)};
  }
  return std::optional<T>{std::get<T>(std::move(converted))};
}

// A whole number from `min` to `max`. 2.0 counts as 2: page scripts have one kind of number.
Converted<std::int64_t> to_integer(const json& value, std::string_view expected, std::int64_t min,
                                   std::int64_t max) {
  const auto out_of_range = [&] { return Detail{"invalid value: " + describe(value) + ", expected " + std::string(expected)}; };
  if (value.is_number_unsigned()) {
    // The JSON reader takes every non-negative whole number as unsigned: both ends still apply.
    const auto number = value.get<std::uint64_t>();
    // A min of zero or less needs no test here, and casting a negative one would break it: -5
    // becomes 18446744073709551611, which would refuse 3.
    if (number > static_cast<std::uint64_t>(max) || (min > 0 && number < static_cast<std::uint64_t>(min))) {
      return out_of_range();
    }
    return static_cast<std::int64_t>(number);
  }
  // is_number_integer() is also true for unsigned values, so the unsigned branch must come first;
  // read as signed, 9223372036854775808 would turn negative.
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < min || number > max) return out_of_range();
    return number;
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // 2.5 has a fraction and is a type mismatch. 1e300 equals its own truncation, passes here and
    // is refused as out of range by the next test.
    if (std::trunc(number) != number) return Detail{type_mismatch(value, expected)};
    // The cast is undefined outside 64 bits (2^63 itself is exact as a double), so test that first.
    if (number < -9223372036854775808.0 || number >= 9223372036854775808.0) return out_of_range();
    const auto whole = static_cast<std::int64_t>(number);
    if (whole < min || whole > max) return out_of_range();
    return whole;
  }
  return Detail{type_mismatch(value, expected)};
}

}  // namespace

// Key and detail go in at full length. When the text travels through take and answer_call,
// reject_text shortens it before the page gets it.
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view detail) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(detail);
  return text;
}

TextArgument read_argument(const CommandCall& call, std::string_view key, Presence presence,
                           std::string_view expected) {
  // The lambda may capture by reference because read_with calls it before returning and does not
  // keep it.
  return read_with<std::string>(call, key, presence, [&](const json& value) -> Converted<std::string> {
    if (!value.is_string()) return Detail{type_mismatch(value, expected)};
    return value.get<std::string>();
  });
}

Argument<double> read_number_argument(const CommandCall& call, std::string_view key, Presence presence,
                                      std::string_view expected) {
  return read_with<double>(call, key, presence, [&](const json& value) -> Converted<double> {
    // Integers are accepted too, but those beyond 2^53 may be rounded: 9007199254740993 comes back
    // as 9007199254740992.
    if (!value.is_number()) return Detail{type_mismatch(value, expected)};
    return value.get<double>();
  });
}

Argument<std::int64_t> read_integer_argument(const CommandCall& call, std::string_view key, Presence presence,
                                             std::string_view expected, std::int64_t min, std::int64_t max) {
  return read_with<std::int64_t>(call, key, presence,
                                 [&](const json& value) { return to_integer(value, expected, min, max); });
}

Argument<bool> read_bool_argument(const CommandCall& call, std::string_view key, Presence presence,
                                  std::string_view expected) {
  return read_with<bool>(call, key, presence, [&](const json& value) -> Converted<bool> {
    // Nothing is coerced: 0, 1 and the string "true" are all mismatches.
    if (!value.is_boolean()) return Detail{type_mismatch(value, expected)};
    return value.get<bool>();
  });
}

Argument<std::vector<std::string>> read_text_list_argument(const CommandCall& call, std::string_view key,
                                                           Presence presence, std::string_view expected) {
  using Texts = std::vector<std::string>;
  return read_with<Texts>(call, key, presence, [&](const json& value) -> Converted<Texts> {
    if (!value.is_array()) return Detail{type_mismatch(value, expected)};
    Texts texts;
    texts.reserve(value.size());
    for (const json& element : value) {
      // One wrong element fails the whole list and drops the texts read so far: ["a", 7] reports
      // "invalid type: integer `7`, expected a string". The caller's phrase is used only when the
      // value is no array.
      if (!element.is_string()) return Detail{type_mismatch(element, "a string")};
      texts.push_back(element.get<std::string>());
    }
    return texts;
  });
}

Argument<RawBytes> read_byte_list_argument(const CommandCall& call, std::string_view key, Presence presence,
                                           std::string_view expected, std::size_t max_size) {
  // A raw payload is the argument whatever the key, which then serves only the failure text. Two
  // byte arguments read from one such call would get the same bytes, and an empty payload is an
  // empty list, not an absent argument.
  if (const auto* raw = std::get_if<RawBytes>(&call.payload)) {
    if (raw->size() > max_size) {
      return ArgumentFailure{invalid_args_text(key, call.cmd, "invalid length " + std::to_string(raw->size()) +
                                                                  ", expected at most " + std::to_string(max_size) +
                                                                  " bytes")};
    }
    // Copied, since the call is const and keeps its payload.
    return std::optional<RawBytes>(*raw);
  }
  return read_with<RawBytes>(call, key, presence, [&](const json& value) -> Converted<RawBytes> {
    if (!value.is_array()) return Detail{type_mismatch(value, expected)};
    // Checked before reserve, so an oversized array is refused before memory is set aside or an
    // element is read.
    if (value.size() > max_size) {
      return Detail{"invalid length " + std::to_string(value.size()) + ", expected at most " +
                    std::to_string(max_size) + " bytes"};
    }
    RawBytes bytes;
    bytes.reserve(value.size());
    for (const json& element : value) {
      // The integer rule applies to each element: 7.0 is stored as 7, while 256 ends the reading
      // with "invalid value: integer `256`, expected a byte from 0 to 255".
      Converted<std::int64_t> byte = to_integer(element, "a byte from 0 to 255", 0, 255);
      if (auto* detail = std::get_if<Detail>(&byte)) return std::move(*detail);
      // The cast loses nothing, because to_integer has already limited the number to 0 through
      // 255.
      bytes.push_back(static_cast<std::uint8_t>(std::get<std::int64_t>(byte)));
    }
    return bytes;
  });
}

Argument<json> read_object_argument(const CommandCall& call, std::string_view key, Presence presence,
                                    std::string_view expected) {
  return read_with<json>(call, key, presence, [&](const json& value) -> Converted<json> {
    // Only the outer kind is checked; the members are copied as they are, for the handler to
    // examine.
    if (!value.is_object()) return Detail{type_mismatch(value, expected)};
    return value;
  });
}

Argument<json> read_json_argument(const CommandCall& call, std::string_view key, Presence presence) {
  // The conversion cannot fail. A required null comes back as an optional holding JSON null, which
  // differs from the empty optional of an absent argument.
  return read_with<json>(call, key, presence, [](const json& value) -> Converted<json> { return value; });
}

}  // namespace velmora

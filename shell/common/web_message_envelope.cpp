// Decoding and encoding the call channel's web messages.
#include "shell/common/web_message_envelope.hpp"

#include <limits>
#include <utility>

namespace velmora {
namespace {

// Reads one web message into a CommandCall and writes a Reply back as one message.
// decode_web_message parses the text under a size and depth cap, then pulls out each member
// through helpers that throw Undecodable when it is missing or of the wrong kind. It catches that
// exception and returns a CallRefusal, so a single bad member refuses the whole call.
struct Undecodable {
  std::string message;
};

nlohmann::json parse_capped(std::string_view text) {
  if (text.size() > kMaxWebMessageBytes) {
    throw Undecodable{"message of " + std::to_string(text.size()) + " bytes is larger than " +
                      std::to_string(kMaxWebMessageBytes)};
  }
  // The parser calls this as it goes, so a message that nests too deep is abandoned midway and not
  // built in full. Undecodable is no nlohmann exception and passes the catch below with its own
  // text.
  const nlohmann::json::parser_callback_t depth_cap = [](int depth, nlohmann::json::parse_event_t,
                                                         nlohmann::json&) {
    if (static_cast<std::size_t>(depth) > kMaxWebMessageDepth) {
      throw Undecodable{"message nested deeper than " + std::to_string(kMaxWebMessageDepth)};
    }
    // Returning false would make the parser discard the value.
    return true;
  };
  try {
    return nlohmann::json::parse(text, depth_cap);
  } catch (const nlohmann::json::exception& failure) {
    throw Undecodable{failure.what()};
  }
}

// The reference points into `object`, which must outlive it.
const nlohmann::json& member(const nlohmann::json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end()) throw Undecodable{std::string("missing field `") + name + "`"};
  return *found;
}

std::uint32_t reply_id(const nlohmann::json& object, const char* name) {
  const nlohmann::json& value = member(object, name);
  // The kind is tested first because get throws a nlohmann exception on a string, which
  // decode_web_message does not catch. Negative and fractional numbers fail the first test,
  // 4294967296 the second.
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    throw Undecodable{std::string("`") + name + "` is not an unsigned 32-bit number"};
  }
  return value.get<std::uint32_t>();
}

std::string text_field(const nlohmann::json& object, const char* name) {
  const nlohmann::json& value = member(object, name);
  if (!value.is_string()) throw Undecodable{std::string("`") + name + "` is not a string"};
  return value.get<std::string>();
}

Payload payload_of(const nlohmann::json& object) {
  // "bytes" wins when both members are present; "payload" is required only without it.
  if (const auto bytes = object.find("bytes"); bytes != object.end()) {
    if (!bytes->is_array()) throw Undecodable{"`bytes` is not an array"};
    RawBytes raw;
    raw.reserve(bytes->size());
    for (const nlohmann::json& byte : *bytes) {
      if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) {
        throw Undecodable{"`bytes` holds a value that is not a byte"};
      }
      raw.push_back(byte.get<std::uint8_t>());
    }
    return raw;
  }
  return member(object, "payload");
}

}  // namespace

DecodedCall decode_web_message(std::string_view message, std::string page_address, const CallerLabels& caller) {
  try {
    nlohmann::json object = parse_capped(message);
    // Without this test an array or a bare number would be reported as a missing field.
    if (!object.is_object()) throw Undecodable{"a call is a JSON object"};
    CommandCall call;
    call.invoke_key = text_field(object, "invokeKey");
    call.cmd = text_field(object, "cmd");
    call.callback = reply_id(object, "callback");
    call.error = reply_id(object, "error");
    call.payload = payload_of(object);
    // Moving is fine here because `object` is not read again. A null "options" is stored as a JSON
    // null, while an absent one leaves the default.
    if (const auto options = object.find("options"); options != object.end()) call.options = std::move(*options);
    call.page_address = std::move(page_address);
    call.window_label = caller.window;
    call.webview_label = caller.webview;
    return call;
  } catch (const Undecodable& failure) {
    return CallRefusal{CallRefusal::Kind::undecodable, failure.message};
  }
}

std::string web_message_reply(const Reply& reply, std::uint32_t callback, std::uint32_t error) {
  const bool success = reply.outcome == Reply::Outcome::success;
  // "id" is the identifier to settle and "other" the one left unused: with callback 7 and error 8,
  // success gives id 7 and other 8, failure the reverse.
  nlohmann::json message = {{"id", success ? callback : error}, {"other", success ? error : callback}};
  if (const auto* bytes = std::get_if<RawBytes>(&reply.value)) {
    message["bytes"] = *bytes;
  } else {
    message["value"] = std::get<nlohmann::json>(reply.value);
  }
  // Failure texts may quote a command name that was not valid UTF-8; replace, never throw.
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace velmora

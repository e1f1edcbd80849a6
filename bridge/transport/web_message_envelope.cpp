// Reading a web message's framing into a call envelope, and framing a reply.
#include "bridge/transport/web_message_envelope.hpp"

#include "bridge/key/invoke_key.hpp"
#include "bridge/transport/base64.hpp"
#include "bridge/transport/call_reply.hpp"
#include "bridge/transport/lone_surrogates.hpp"

#include <nlohmann/json.hpp>

#include <limits>
#include <optional>
#include <utility>

namespace velmora {
namespace {

// Turns a posted message into an opened, refused or dropped call, and a reply into message text.
// The key is checked at its fixed place first, then the size, and only then is the JSON parsed, so
// a message without the key costs no parsing. The helpers that read the framing throw NotACall
// with the refusal's text, and open_web_message catches it and answers with an undecodable
// refusal. A readable framing fills a CallEnvelope, which open_call then takes together with the
// run's key, the caller and the check.
struct NotACall {
  std::string message;
};

constexpr std::string_view kKeyOpening = kWebMessageKeyOpening;

// Whether `message` begins with the run's key in its fixed place, compared in constant time.
bool has_key(std::string_view message, std::string_view run_key) {
  const std::size_t end = kKeyOpening.size() + run_key.size();
  // The length test comes first because it keeps message[end] in range. Requiring the closing
  // quote right after the key rules out a longer key that merely begins with the run's key.
  if (message.size() <= end || !message.starts_with(kKeyOpening) || message[end] != '"') return false;
  return invoke_keys_equal(run_key, message.substr(kKeyOpening.size(), run_key.size()));
}

// The unsigned 32-bit number after `name` at the start of `text`, which moves past it.
std::optional<std::uint32_t> number_after(std::string_view& text, std::string_view name) {
  if (!text.starts_with(name)) return std::nullopt;
  text.remove_prefix(name.size());
  std::uint64_t value = 0;
  std::size_t digits = 0;
  // The largest 32-bit value has ten digits, so eleven are enough to see that a number is too
  // large, and too few to overflow the 64-bit sum. 4294967296 is read whole and then refused
  // below.
  while (digits < text.size() && digits < 11 && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  text.remove_prefix(digits);
  return static_cast<std::uint32_t>(value);
}

std::string size_refusal(std::size_t length) {
  return "Command refused: its message holds " + std::to_string(length) + " characters, more than the limit of " +
         std::to_string(kMaxWebMessageBytes);
}

// The framing is a flat object; one level more lets a member of the wrong type be named in the
// refusal, and deeper input is no message of ours.
nlohmann::json parse_framing(std::string_view text) {
  const nlohmann::json::parser_callback_t shallow = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
    // In {"cmd":{"a":1}} the inner 1 arrives at depth 2 and is let through, so text_member can
    // later name `cmd`. NotACall is not an nlohmann exception, so it passes the catch below with
    // its own text.
    if (depth > 2) throw NotACall{"message nested deeper than a call"};
    return true;
  };
  try {
    // The bridge's transport writes the command name with JSON.stringify, lone surrogates and all.
    const std::optional<std::string> mended = lone_surrogates_replaced(text);
    // The view points into `mended` or into the caller's text, and both outlive the parse.
    nlohmann::json framing = nlohmann::json::parse(mended ? std::string_view(*mended) : text, shallow);
    if (!framing.is_object()) throw NotACall{"a call is a JSON object"};
    return framing;
  } catch (const nlohmann::json::exception& failure) {
    throw NotACall{failure.what()};
  }
}

const nlohmann::json& member(const nlohmann::json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end()) throw NotACall{std::string("missing field `") + name + "`"};
  return *found;
}

// The returned view points into the parsed object, so it is good only while that object lives
// unchanged.
std::string_view text_member(const nlohmann::json& object, const char* name) {
  const nlohmann::json& value = member(object, name);
  if (!value.is_string()) throw NotACall{std::string("`") + name + "` is not a string"};
  return value.get_ref<const std::string&>();
}

std::uint32_t reply_id(const nlohmann::json& object, const char* name) {
  const nlohmann::json& value = member(object, name);
  // The type is tested before the value is read: negative numbers, fractions and strings fail here
  // without being converted.
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    throw NotACall{std::string("`") + name + "` is not an unsigned 32-bit number"};
  }
  return value.get<std::uint32_t>();
}

std::string bytes_of(const nlohmann::json& value) {
  if (!value.is_string()) throw NotACall{"`bytes` is not a base64 text"};
  std::optional<std::string> bytes = base64_decode(value.get_ref<const std::string&>());
  if (!bytes) throw NotACall{"`bytes` is not valid base64"};
  return std::move(*bytes);
}

}  // namespace

WebMessageCall refuse_oversized_web_message(std::string_view head, std::size_t length, std::string_view run_key) {
  if (!has_key(head, run_key)) return {DroppedCall{}};
  // has_key has proved that the head reaches past the closing quote, which the extra 1 skips.
  // After {"invokeKey":"K","callback":7 the rest is ,"callback":7 and the callback becomes 7.
  std::string_view rest = head.substr(kKeyOpening.size() + run_key.size() + 1);
  const std::optional<std::uint32_t> callback = number_after(rest, R"(,"callback":)");
  return {RefusedCall{RefusedCall::Kind::over_limit, size_refusal(length)}, callback.value_or(0)};
}

WebMessageCall open_web_message(std::string_view message, std::string_view run_key, std::string page_address,
                                const CallerLabels& caller, const CallCheck& check) {
  if (!has_key(message, run_key)) return {DroppedCall{}};
  if (message.size() > kMaxWebMessageBytes) {
    // The key is checked again on the shortened head, so the opening, the key and its closing
    // quote must fit in kWebMessageHeadLength. The full length is passed along for the refusal's
    // text.
    return refuse_oversized_web_message(message.substr(0, kWebMessageHeadLength), message.size(), run_key);
  }
  try {
    const nlohmann::json framing = parse_framing(message);
    CallEnvelope envelope;
    envelope.invoke_key = text_member(framing, "invokeKey");
    envelope.cmd = text_member(framing, "cmd");
    envelope.callback = reply_id(framing, "callback");
    envelope.error = reply_id(framing, "error");
    // Absent and null options are treated alike and leave the envelope's default; anything else
    // must be a string.
    if (const auto options = framing.find("options"); options != framing.end() && !options->is_null()) {
      envelope.options = text_member(framing, "options");
    }
    // Declared outside the branch so that the decoded bytes are still alive when open_call reads
    // the envelope.
    std::string bytes;
    // When `bytes` is present it decides the encoding, and `payload` is not looked at.
    if (const auto raw = framing.find("bytes"); raw != framing.end()) {
      bytes = bytes_of(*raw);
      envelope.encoding = PayloadEncoding::bytes;
      envelope.payload = bytes;
    } else {
      envelope.payload = text_member(framing, "payload");
    }
    return {open_call(envelope, run_key, CallerPages{std::move(page_address), {}, {}}, caller, check),
            envelope.callback};
  } catch (const NotACall& failure) {
    return {RefusedCall{RefusedCall::Kind::undecodable, failure.message}};
  }
}

std::string web_message_reply(const Reply& reply, std::uint32_t callback) {
  const EncodedReply encoded = encode_reply(reply);
  nlohmann::json message = {{"velmoraReply", callback}, {"kind", static_cast<int>(encoded.kind)}};
  // Raw bytes need base64 to travel in a JSON string. Any other body is text that becomes a string
  // value, so JSON text is escaped once more by the dump.
  message["body"] = encoded.kind == ReplyKind::resolved_bytes ? base64_encode(encoded.body) : encoded.body;
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace velmora

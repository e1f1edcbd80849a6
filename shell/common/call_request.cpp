// Decoding one request of the call endpoint into the CommandCall that the dispatcher receives.
#include "shell/common/call_request.hpp"

#include "frontend/text_decoding.hpp"

#include <charconv>
#include <utility>

namespace velmora {
namespace {

// Checks that a request is a POST below the call endpoint and comes from a page, then assembles a
// CommandCall from its path, headers and body. The helpers throw Undecodable for a part they
// cannot read; decode_call_request catches it, so one bad part refuses the whole call. The invoke
// key is carried along, not compared here.
struct Undecodable {
  std::string message;
};

std::string_view media_type(std::string_view content_type) {
  // Without a ';' find gives npos and substr keeps the whole text. "application/json ;
  // charset=utf-8" becomes "application/json"; letter case is left as sent, so the match in
  // payload_of is case-sensitive.
  content_type = content_type.substr(0, content_type.find(';'));
  while (!content_type.empty() && content_type.back() == ' ') {
    content_type.remove_suffix(1);
  }
  return content_type;
}

std::uint32_t reply_id(const std::optional<std::string>& text, std::string_view header) {
  std::uint32_t id = 0;
  if (text && !text->empty()) {
    const char* end = text->data() + text->size();
    const auto [stop, failure] = std::from_chars(text->data(), end, id);
    // from_chars may stop early, so the whole text must be consumed: "42" gives 42, while "42x",
    // "-1" and "4294967296" are refused.
    if (failure == std::errc{} && stop == end) {
      return id;
    }
  }
  throw Undecodable{std::string(header) + " is not an unsigned 32-bit number: \"" +
                    text.value_or("") + "\""};
}

nlohmann::json parse_json(std::string_view text, std::string_view what) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& failure) {
    throw Undecodable{std::string(what) + ": " + failure.what()};
  }
}

Payload payload_of(const CallRequest& request) {
  // Needs a name of its own because media_type returns a view into it.
  const std::string content_type = request.content_type.value_or("");
  const std::string_view type = media_type(content_type);
  if (type == kJsonType) {
    return parse_json(request.body, "arguments");
  }
  if (type == kBytesType) {
    return RawBytes(request.body.begin(), request.body.end());
  }
  throw Undecodable{"arguments of unknown type \"" + std::string(type) + "\""};
}

}  // namespace

std::optional<std::string> calling_page_address(const std::optional<std::string>& origin,
                                                const std::optional<std::string>& referer) {
  if (!origin) {
    return std::nullopt;
  }
  if (referer && referer->starts_with(*origin)) {
    const std::string_view rest = std::string_view(*referer).substr(origin->size());
    // A shared prefix is not enough: after an Origin ending in "localhost", a Referer going on as
    // "localhost.other/x" leaves ".other/x", which is another host, so the Origin is used instead.
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') {
      return referer;
    }
  }
  return origin;
}

DecodedCall decode_call_request(const CallRequest& request, std::string_view endpoint,
                                const CallerLabels& caller) {
  std::string_view target = request.url;
  // The prefix test must come before substr, which throws when the start lies past the end of a
  // shorter address.
  if (request.method != "POST" || !target.starts_with(endpoint) ||
      !target.substr(endpoint.size()).starts_with('/')) {
    return CallRefusal{CallRefusal::Kind::not_a_call, "Not a command call"};
  }
  std::optional<std::string> page_address = calling_page_address(request.origin, request.referer);
  if (!page_address) {
    return CallRefusal{CallRefusal::Kind::not_a_call, "A command call must come from a page"};
  }
  target.remove_prefix(endpoint.size() + 1);
  // The query and fragment are cut before decoding, so "open?x=1" names "open" while an encoded
  // "%3F" stays part of the name.
  target = target.substr(0, target.find_first_of("?#"));

  try {
    CommandCall call;
    call.cmd = percent_decode(target);
    call.payload = payload_of(request);
    call.callback = reply_id(request.callback, kCallbackHeader);
    call.error = reply_id(request.error, kErrorHeader);
    if (request.options) {
      call.options = parse_json(percent_decode(*request.options), "options");
    }
    call.invoke_key = request.invoke_key.value_or("");
    call.page_address = std::move(*page_address);
    call.window_label = caller.window;
    call.webview_label = caller.webview;
    return call;
  } catch (const Undecodable& failure) {
    return CallRefusal{CallRefusal::Kind::undecodable, failure.message};
  }
}

}  // namespace velmora

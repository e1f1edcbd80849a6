// Carrying one page call from the engine to the dispatcher, and its reply back to the calling page.
#include "shell/gtk/call_endpoint.hpp"

#include "bridge/page/console_error_js.hpp"
#include "shell/common/call_response.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/scheme_response.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace velmora {
namespace {

std::optional<std::string> header(SoupMessageHeaders* headers, std::string_view name) {
  const char* value =
      headers != nullptr ? soup_message_headers_get_one(headers, std::string(name).c_str()) : nullptr;
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string(value);
}

// The engine hands the whole body over at once, so reading it does not wait on the page.
std::string read_body(WebKitURISchemeRequest* request) {
  const GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  std::string body;
  if (!stream) {
    return body;
  }
  char chunk[16 * 1024];
  gssize count = 0;
  while ((count = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, nullptr)) > 0) {
    body.append(chunk, static_cast<std::size_t>(count));
  }
  return body;
}

CallRequest call_request_of(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  CallRequest call;
  call.method = method != nullptr ? method : "";
  call.url = webkit_uri_scheme_request_get_uri(request);
  call.origin = header(headers, "Origin");
  call.referer = header(headers, "Referer");
  call.content_type = header(headers, "Content-Type");
  call.invoke_key = header(headers, kInvokeKeyHeader);
  call.callback = header(headers, kCallbackHeader);
  call.error = header(headers, kErrorHeader);
  call.options = header(headers, kOptionsHeader);
  call.body = read_body(request);
  return call;
}

// The console entry goes to the page the web view shows; the text travels as an argument value.
// It may quote bytes of a hand-made request, so it is made valid UTF-8 first.
void write_console_error(WebKitWebView* view, const std::string& text) {
  const GCharPtr message(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "message", g_variant_new_string(message.get()));
  webkit_web_view_call_async_javascript_function(
      view, embedded::console_error_js.data(), static_cast<gssize>(embedded::console_error_js.size()),
      g_variant_builder_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
}

// One call in flight. The bridge may keep the responder for a later reply; when the last copy
// goes without a reply, the call was dropped and the request is answered as such.
class PendingCall {
 public:
  PendingCall(WebKitURISchemeRequest* request, std::optional<std::string> origin)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))), origin_(std::move(origin)) {}
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall() {
    if (!finished_) {
      finish_scheme_request(request_.get(), dropped_call_response(origin_));
    }
  }

  void reply(const Reply& reply) {
    if (!finished_) {
      finished_ = true;
      finish_scheme_request(request_.get(), reply_response(reply, origin_));
    }
  }

 private:
  GObjectPtr<WebKitURISchemeRequest> request_;
  std::optional<std::string> origin_;
  bool finished_ = false;
};

}  // namespace

void CallEndpoint::add_caller(WebKitWebView* view, CallerLabels labels) {
  callers_[view] = std::move(labels);
  g_signal_connect(view, "destroy", G_CALLBACK(+[](WebKitWebView* gone, gpointer endpoint) {
                     static_cast<CallEndpoint*>(endpoint)->callers_.erase(gone);
                   }),
                   this);
}

void CallEndpoint::on_request(WebKitURISchemeRequest* request, gpointer endpoint) {
  static_cast<CallEndpoint*>(endpoint)->handle(request);
}

void CallEndpoint::handle(WebKitURISchemeRequest* request) {
  CallRequest received = call_request_of(request);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const auto caller = callers_.find(view);
  if (caller == callers_.end()) {
    finish_scheme_request(request, refusal_response({CallRefusal::Kind::not_a_call,
                                                     "Calls are taken only from the app's windows"},
                                                    received.origin));
    return;
  }

  DecodedCall decoded = decode_call_request(received, kCallEndpoint, caller->second);
  if (auto* refusal = std::get_if<CallRefusal>(&decoded)) {
    if (refusal->kind == CallRefusal::Kind::undecodable) {
      write_console_error(view, decoding_error_text(*refusal));
    }
    finish_scheme_request(request, refusal_response(*refusal, received.origin));
    return;
  }

  auto pending = std::make_shared<PendingCall>(request, std::move(received.origin));
  bridge_.dispatch_call(std::get<CommandCall>(decoded),
                        Responder([pending](const Reply& reply) { pending->reply(reply); }));
}

}  // namespace velmora

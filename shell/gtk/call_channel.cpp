// Carrying one page call from the web process to the dispatcher, and its reply back to the
// document that sent it.
#include "shell/gtk/call_channel.hpp"

#include "bridge/page/console_error_js.hpp"
#include "bridge/transport/call_reply.hpp"
#include "bridge/transport/caller_address.hpp"
#include "shell/gtk/call_message.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/page_function.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace velmora {
namespace {

struct GVariantUnref {
  void operator()(GVariant* value) const noexcept { g_variant_unref(value); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

std::string_view text_at(GVariant* tuple, gsize index, GVariantPtr& holder) {
  holder.reset(g_variant_get_child_value(tuple, index));
  gsize length = 0;
  const char* text = g_variant_get_string(holder.get(), &length);
  return {text, length};
}

std::string_view bytes_at(GVariant* tuple, gsize index, GVariantPtr& holder) {
  holder.reset(g_variant_get_child_value(tuple, index));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_variant_get_fixed_array(holder.get(), &size, 1));
  return {data, size};
}

// The message's members stay in its own buffer; the envelope only points into it.
struct ReceivedCall {
  GVariantPtr key, cmd, origin, url, top_origin, top_url, options, payload, document_name;
  CallEnvelope envelope;
  std::string_view document;
  FrameReport frame;
  FrameReport top;
  std::vector<std::string> enclosing_origins;
  bool user_activation = false;
};

ReceivedCall read_message(GVariant* parameters) {
  ReceivedCall call;
  // The key first: nothing else of the message is looked at before open_call has checked it.
  call.envelope.invoke_key = text_at(parameters, 0, call.key);
  call.envelope.cmd = bytes_at(parameters, 1, call.cmd);
  call.frame.origin = text_at(parameters, 2, call.origin);
  call.frame.url = text_at(parameters, 3, call.url);
  call.top.origin = text_at(parameters, 4, call.top_origin);
  call.top.url = text_at(parameters, 5, call.top_url);
  call.envelope.callback = g_variant_get_uint32(GVariantPtr(g_variant_get_child_value(parameters, 6)).get());
  call.envelope.error = g_variant_get_uint32(GVariantPtr(g_variant_get_child_value(parameters, 7)).get());
  call.options.reset(g_variant_get_child_value(parameters, 8));
  if (GVariantPtr text{g_variant_get_maybe(call.options.get())}) {
    gsize length = 0;
    const char* options = g_variant_get_string(text.get(), &length);
    call.envelope.options = std::string_view(options, length);  // lives in call.options
  }
  const bool bytes = g_variant_get_boolean(GVariantPtr(g_variant_get_child_value(parameters, 9)).get());
  call.envelope.encoding = bytes ? PayloadEncoding::bytes : PayloadEncoding::json;
  call.envelope.payload = bytes_at(parameters, 10, call.payload);
  call.document = text_at(parameters, 11, call.document_name);
  GVariantPtr enclosing(g_variant_get_child_value(parameters, 12));
  gsize count = 0;
  const std::unique_ptr<const gchar*, GFree> origins(g_variant_get_strv(enclosing.get(), &count));
  for (gsize i = 0; i < count && i < kMaxEnclosingDocuments; ++i) call.enclosing_origins.emplace_back(origins.get()[i]);
  // A longer chain than the extension sends is none of its: no grant matches an opaque origin.
  if (count > kMaxEnclosingDocuments) call.enclosing_origins.assign(1, "null");
  call.user_activation = g_variant_get_boolean(GVariantPtr(g_variant_get_child_value(parameters, 13)).get()) != FALSE;
  return call;
}

// The console entry goes to the page the web view shows; the text travels as an argument value.
// It may quote bytes the page sent, so it is made valid UTF-8 first.
void write_console_error(WebKitWebView* view, const std::string& text) {
  const GCharPtr message(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  call_page_function(view, embedded::console_error_js, message.get(), nullptr);
}

// One call in flight. The bridge may keep the responder for a later reply; when the last copy
// goes without a reply, the message is let go unanswered and the engine tells the web process.
class PendingCall {
 public:
  explicit PendingCall(WebKitUserMessage* message)
      : message_(WEBKIT_USER_MESSAGE(g_object_ref(message))) {}

  void reply(const Reply& reply) noexcept {
    try {
      EncodedReply encoded = encode_reply(reply);
      auto* body = new std::string(std::move(encoded.body));
      GVariant* children[] = {
          g_variant_new_byte(static_cast<guint8>(encoded.kind)),
          g_variant_new_from_data(G_VARIANT_TYPE_BYTESTRING, body->data(), body->size(), TRUE,
                                  +[](gpointer text) { delete static_cast<std::string*>(text); }, body),
      };
      webkit_user_message_send_reply(
          message_.get(), webkit_user_message_new(kReplyMessageName, g_variant_new_tuple(children, 2)));
    } catch (...) {
      std::fputs("velmora: a reply could not be sent\n", stderr);
    }
  }

 private:
  GObjectPtr<WebKitUserMessage> message_;
};

}  // namespace

void CallChannel::add_caller(WebKitWebView* view, CallerLabels labels) {
  callers_[view] = std::move(labels);
  g_signal_connect(view, "user-message-received",
                   G_CALLBACK(+[](WebKitWebView* from, WebKitUserMessage* message, gpointer channel) -> gboolean {
                     return static_cast<CallChannel*>(channel)->receive(from, message) ? TRUE : FALSE;
                   }),
                   this);
  g_signal_connect(view, "destroy", G_CALLBACK(+[](WebKitWebView* gone, gpointer channel) {
                     static_cast<CallChannel*>(channel)->callers_.erase(gone);
                   }),
                   this);
}

bool CallChannel::receive(WebKitWebView* view, WebKitUserMessage* message) noexcept {
  if (std::string_view(webkit_user_message_get_name(message)) != kCallMessageName) {
    return false;
  }
  const auto caller = callers_.find(view);
  if (caller == callers_.end() ||
      !g_variant_is_of_type(webkit_user_message_get_parameters(message), G_VARIANT_TYPE(kCallMessageType))) {
    return true;  // not from our bridge: taken, and left unanswered
  }
  try {
    handle(view, message, caller->second);
  } catch (const std::exception& failure) {
    // Above all an allocation failure: the call stays unanswered, the program goes on.
    std::fprintf(stderr, "velmora: a command call failed: %s\n", failure.what());
  } catch (...) {
    std::fputs("velmora: a command call failed\n", stderr);
  }
  return true;
}

void CallChannel::handle(WebKitWebView* view, WebKitUserMessage* message, const CallerLabels& caller) {
  const ReceivedCall received = read_message(webkit_user_message_get_parameters(message));
  // Every document carries the bridge, frames included: the pages around the caller count too.
  CallerPages pages{calling_page_address(received.frame), calling_page_address(received.top), {}};
  for (const std::string& origin : received.enclosing_origins) {
    pages.enclosing_page_addresses.push_back(calling_page_address({origin, ""}));
  }
  OpenedCall opened = open_call(received.envelope, bridge_.invoke_key(), std::move(pages), caller,
                                [this](CommandCall& unread) { return bridge_.judge(unread); });
  if (std::holds_alternative<DroppedCall>(opened)) {
    std::fputs("velmora: dropped a command call that carried a wrong invoke key\n", stderr);
    return;
  }
  auto pending = std::make_shared<PendingCall>(message);
  if (const auto* refused = std::get_if<RefusedCall>(&opened)) {
    const std::string text = refused->kind == RefusedCall::Kind::undecodable
                                 ? decoding_error_text(*refused)
                                 : refused->message;
    if (refused->kind == RefusedCall::Kind::undecodable) write_console_error(view, text);
    pending->reply({Reply::Outcome::failure, nlohmann::json(text)});
    return;
  }
  std::get<CommandCall>(opened).document = received.document;
  std::get<CommandCall>(opened).user_activation = received.user_activation;
  bridge_.dispatch_call(std::get<CommandCall>(opened),
                        Responder([pending](const Reply& reply) { pending->reply(reply); }));
}

}  // namespace velmora

// Decoding a page's web message into a call, dispatching it, and posting the settlement back.
#include "shell/win32/call_channel.hpp"

#include "bridge/page/console_error_js.hpp"
#include "bridge/key/invoke_key.hpp"
#include "bridge/transport/script_call.hpp"
#include "bridge/transport/web_message_envelope.hpp"
#include "shell/win32/message_loop_task.hpp"
#include "shell/win32/wide_text.hpp"

#include <wrl/client.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <optional>
#include <utility>

namespace velmora {
namespace {

using Microsoft::WRL::ComPtr;

void write_console_error(ICoreWebView2* view, const std::string& text) {
  view->ExecuteScript(utf16(function_call_script(embedded::console_error_js, "message", text)).c_str(), nullptr);
}

// The message's size once converted to UTF-8, counted without converting it: a character of the
// page may become three bytes, so its UTF-16 length says too little. Stops counting past `limit`.
std::size_t utf8_length(std::wstring_view text, std::size_t limit) {
  std::size_t bytes = 0;
  for (std::size_t at = 0; at < text.size() && bytes <= limit; ++at) {
    const auto unit = static_cast<std::uint32_t>(text[at]);
    if (unit < 0x80) {
      bytes += 1;
    } else if (unit < 0x800) {
      bytes += 2;
    } else if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
               text[at + 1] < 0xE000) {
      bytes += 4;  // a surrogate pair
      ++at;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

}  // namespace

CallChannel::CallChannel(const CommandBridge& bridge, CallerLabels caller)
    : bridge_(bridge), caller_(std::move(caller)) {}

HRESULT CallChannel::watch(ICoreWebView2* view) { return documents_.subscribe(view); }

void CallChannel::receive(ICoreWebView2* view, ICoreWebView2WebMessageReceivedEventArgs* args) const {
  // The address of the document that posted the message, as the engine knows it; nothing the
  // message says about itself takes part in deciding who called.
  LPWSTR raw_source = nullptr;
  if (FAILED(args->get_Source(&raw_source))) return;
  std::string source = take_engine_string(raw_source);

  LPWSTR raw_message = nullptr;
  if (FAILED(args->TryGetWebMessageAsString(&raw_message))) return;  // not a call: the bridge sends text
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(raw_message, &CoTaskMemFree);
  // Measured before it is read: a message above the cap is answered from its first characters.
  const std::wstring_view text(raw_message != nullptr ? raw_message : L"");
  // Keyed before it is converted: a page without the key cannot have the host convert its text.
  // Other text (the drop script's reports) is no call and not this channel's.
  const std::u16string head(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), kWebMessageHeadLength)));
  if (!head.starts_with(u"{\"invokeKey\":")) return;
  if (!opens_with_key(head, kWebMessageKeyOpening, bridge_.invoke_key())) {
    std::fputs("velmora: dropped a command call that carried a wrong invoke key\n", stderr);
    return;
  }
  const std::size_t length = utf8_length(text, kMaxWebMessageBytes);
  WebMessageCall received =
      length > kMaxWebMessageBytes
          ? refuse_oversized_web_message(utf8(text.substr(0, kWebMessageHeadLength)), length, bridge_.invoke_key())
          : open_web_message(utf8(text), bridge_.invoke_key(), source, caller_,
                             [this](CommandCall& unread) { return bridge_.judge(unread); });
  if (std::holds_alternative<DroppedCall>(received.opened)) {
    std::fputs("velmora: dropped a command call that carried a wrong invoke key\n", stderr);
    return;
  }
  // The call, and its reply, belong to the sending document: a fragment or pushState since the
  // call keeps it; a new document drops them, as nobody is left to settle. A message may arrive
  // before the engine reports its document at all: it waits for that report.
  DocumentDeliveries& deliveries = documents_.deliveries();
  const DocumentDeliveries::Ticket ticket = deliveries.ticket_for(source);
  ComPtr<ICoreWebView2> target(view);
  const auto reply_to_caller = [target, ticket, weak = std::weak_ptr<DocumentDeliveries>(documents_.shared()),
                                callback = received.callback](const Reply& reply) {
    const std::shared_ptr<DocumentDeliveries> documents = weak.lock();
    if (callback == 0 || !documents) return;
    documents->deliver(ticket, [target, json = utf16(web_message_reply(reply, callback))] {
      target->PostWebMessageAsJson(json.c_str());
    });
  };
  if (const auto* refused = std::get_if<RefusedCall>(&received.opened)) {
    const std::string refusal =
        refused->kind == RefusedCall::Kind::undecodable ? decoding_error_text(*refused) : refused->message;
    if (refused->kind == RefusedCall::Kind::undecodable) {
      deliveries.deliver(ticket, [target, refusal] { write_console_error(target.Get(), refusal); });
    }
    reply_to_caller({Reply::Outcome::failure, nlohmann::json(refusal)});
    return;
  }
  // Dispatched on a later turn of the loop, never inside the engine's handler: a command may
  // wait on the system (the opener's ShellExecuteExW may show a dialog of its own), and the
  // engine's handlers must not run a nested loop. The loop keeps the calls' order.
  post_to_message_loop([weak = std::weak_ptr<DocumentDeliveries>(documents_.shared()), ticket, bridge = &bridge_,
                        call = std::get<CommandCall>(std::move(received.opened)), reply_to_caller]() mutable {
    if (const std::shared_ptr<DocumentDeliveries> documents = weak.lock()) {
      documents->deliver(ticket, [bridge, call = std::move(call), reply_to_caller]() mutable {
        bridge->dispatch_call(call, Responder(reply_to_caller));
      });
    }
  });
}

}  // namespace velmora

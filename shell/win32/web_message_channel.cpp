// Decoding a page's web message into a call, dispatching it, and posting the settlement back.
#include "shell/win32/web_message_channel.hpp"

#include "bridge/page/console_error_js.hpp"
#include "bridge/key/invoke_key.hpp"
#include "shell/common/script_call.hpp"
#include "shell/common/web_message_envelope.hpp"
#include "shell/win32/wide_text.hpp"

#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <optional>
#include <utility>

namespace velmora {
namespace {

using Microsoft::WRL::ComPtr;

void write_console_error(ICoreWebView2* view, const std::string& text) {
  view->ExecuteScript(utf16(function_call_script(embedded::console_error_js, "message", text)).c_str(), nullptr);
}

}  // namespace

WebMessageChannel::WebMessageChannel(const CommandBridge& bridge, CallerLabels caller)
    : bridge_(bridge), caller_(std::move(caller)) {}

HRESULT WebMessageChannel::watch(ICoreWebView2* view) { return documents_.subscribe(view); }

void WebMessageChannel::receive(ICoreWebView2* view, ICoreWebView2WebMessageReceivedEventArgs* args) const {
  // The address of the document that posted the message, as the engine knows it; nothing the
  // message says about itself takes part in deciding who called.
  LPWSTR raw_source = nullptr;
  if (FAILED(args->get_Source(&raw_source))) return;
  std::string source = take_engine_string(raw_source);

  LPWSTR raw_message = nullptr;
  if (FAILED(args->TryGetWebMessageAsString(&raw_message))) return;  // not a call: the bridge sends text
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(raw_message, &CoTaskMemFree);
  // Measured before it is read: a message above the cap is answered from its first characters.
  const std::size_t length = raw_message != nullptr ? std::wcslen(raw_message) : 0;
  // Keyed before it is converted: a page without the key cannot have the host convert its text.
  // Other text (the drop script's reports) is no call and not this channel's.
  const std::u16string head(raw_message, raw_message + std::min(length, kWebMessageHeadLength));
  if (!head.starts_with(u"{\"invokeKey\":")) return;
  if (!opens_with_key(head, kWebMessageKeyOpening, bridge_.invoke_key())) {
    std::fputs("velmora: dropped a command call that carried a wrong invoke key\n", stderr);
    return;
  }
  WebMessageCall received =
      length > kMaxWebMessageBytes
          ? refuse_oversized_web_message(utf8(std::wstring_view(raw_message, kWebMessageHeadLength)), length,
                                         bridge_.invoke_key())
          : open_web_message(utf8(raw_message != nullptr ? raw_message : L""), bridge_.invoke_key(), source, caller_,
                             [this](const CommandCall& unread) { return bridge_.refusal_before_arguments(unread); });
  if (std::holds_alternative<DroppedCall>(received.opened)) {
    std::fputs("velmora: dropped a command call that carried a wrong invoke key\n", stderr);
    return;
  }
  // The reply belongs to the sending document: a fragment or pushState since the call keeps it,
  // a new document (or a message that arrived after its sender had gone) drops it.
  ComPtr<ICoreWebView2> target(view);
  const std::optional<std::uint64_t> document = documents_.document_at(source);
  const auto reply_to_caller = [target, document, documents = &documents_,
                                callback = received.callback](const Reply& reply) {
    if (callback == 0 || !document || !documents->is_current(*document)) return;
    target->PostWebMessageAsJson(utf16(web_message_reply(reply, callback)).c_str());
  };
  if (const auto* refused = std::get_if<RefusedCall>(&received.opened)) {
    const std::string text =
        refused->kind == RefusedCall::Kind::undecodable ? decoding_error_text(*refused) : refused->message;
    if (refused->kind == RefusedCall::Kind::undecodable) write_console_error(view, text);
    reply_to_caller({Reply::Outcome::failure, nlohmann::json(text)});
    return;
  }
  bridge_.dispatch_call(std::get<CommandCall>(received.opened), Responder(reply_to_caller));
}

}  // namespace velmora

// Decoding a page's web message into a call, dispatching it, and posting the settlement back.
#include "shell/win32/web_message_channel.hpp"

#include "bridge/page/console_error_js.hpp"
#include "shell/common/script_call.hpp"
#include "shell/common/web_message_envelope.hpp"
#include "shell/win32/wide_text.hpp"

#include <wrl/client.h>

#include <cstdio>
#include <utility>

namespace velmora {
namespace {

using Microsoft::WRL::ComPtr;

std::string current_source(ICoreWebView2* view) {
  LPWSTR source = nullptr;
  return SUCCEEDED(view->get_Source(&source)) ? take_engine_string(source) : std::string();
}

void write_console_error(ICoreWebView2* view, const std::string& text) {
  view->ExecuteScript(utf16(function_call_script(embedded::console_error_js, "message", text)).c_str(), nullptr);
}

}  // namespace

WebMessageChannel::WebMessageChannel(const CommandBridge& bridge, CallerLabels caller)
    : bridge_(bridge), caller_(std::move(caller)) {}

void WebMessageChannel::receive(ICoreWebView2* view, ICoreWebView2WebMessageReceivedEventArgs* args) const {
  // The address of the document that posted the message, as the engine knows it; nothing the
  // message says about itself takes part in deciding who called.
  LPWSTR raw_source = nullptr;
  if (FAILED(args->get_Source(&raw_source))) return;
  std::string source = take_engine_string(raw_source);

  LPWSTR raw_message = nullptr;
  if (FAILED(args->TryGetWebMessageAsString(&raw_message))) return;  // not a call: the bridge sends text
  const std::string message = take_engine_string(raw_message);

  // The key first: open_web_message reads the framing, and open_call checks the key before
  // anything else of the call.
  WebMessageCall received = open_web_message(message, bridge_.invoke_key(), source, caller_);
  if (std::holds_alternative<DroppedCall>(received.opened)) {
    std::fputs("velmora: dropped a command call that carried a wrong invoke key\n", stderr);
    return;
  }
  ComPtr<ICoreWebView2> target(view);
  const auto reply_to_caller = [target, source, callback = received.callback](const Reply& reply) {
    // Only to the page that called: a reply that finds another document in the view is dropped.
    if (callback == 0 || current_source(target.Get()) != source) return;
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

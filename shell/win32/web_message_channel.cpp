// Decoding a page's web message into a call, dispatching it, and posting the settlement back.
#include "shell/win32/web_message_channel.hpp"

#include "bridge/page/console_error_js.hpp"
#include "shell/common/call_response.hpp"
#include "shell/common/web_message_envelope.hpp"
#include "shell/win32/wide_text.hpp"

#include <wrl/client.h>

#include <utility>

namespace velmora {
namespace {

using Microsoft::WRL::ComPtr;

std::string current_source(ICoreWebView2* view) {
  LPWSTR source = nullptr;
  return SUCCEEDED(view->get_Source(&source)) ? take_engine_string(source) : std::string();
}

void write_console_error(ICoreWebView2* view, const std::string& text) {
  const std::string script = "((message) => {\n" + std::string(embedded::console_error_js) + "\n})(" +
                             nlohmann::json(text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) +
                             ");";
  view->ExecuteScript(utf16(script).c_str(), nullptr);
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

  DecodedCall decoded = decode_web_message(message, source, caller_);
  if (auto* refusal = std::get_if<CallRefusal>(&decoded)) {
    if (refusal->kind == CallRefusal::Kind::undecodable) write_console_error(view, decoding_error_text(*refusal));
    return;
  }
  CommandCall& call = std::get<CommandCall>(decoded);
  const std::uint32_t callback = call.callback;
  const std::uint32_t error = call.error;

  ComPtr<ICoreWebView2> target(view);
  bridge_.dispatch_call(call, Responder([target, source = std::move(source), callback, error](const Reply& reply) {
    // Only to the page that called: a reply that finds another document in the view is dropped.
    if (current_source(target.Get()) != source) return;
    target->PostWebMessageAsJson(utf16(web_message_reply(reply, callback, error)).c_str());
  }));
}

}  // namespace velmora

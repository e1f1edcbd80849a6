// The engine's downloads and new-window requests, judged by the hand-over rule.
#include "shell/gtk/engine_handovers.hpp"

#include "bridge/acl/web_origin.hpp"
#include "shell/gtk/call_message.hpp"
#include "shell/gtk/committed_page.hpp"

#include <libsoup/soup.h>

#include <string_view>


namespace velmora {
namespace {

// A download that a response turned into one says, in that response's decision, whether it was
// the top-level document's; a frame's says only that it was not. One that a link's download
// attribute made has no response decision. For both, the engine names the document that made the
// request in its Referer, by that document's referrer policy. A page can leave it out or cut it
// down to its origin, never name another document, so a download counts as the top-level
// document's when the Referer has that document's origin. (The engine's download says nothing
// else of its frame.) A frame of the same origin passes as its top-level page would: it is the
// same site.
bool made_by_top_document(WebKitURIRequest* request, const std::string& top_page) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* referrer = headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  return referrer != nullptr && same_origin(referrer, top_page);
}

// The origin of the document that asked for a new window, as its request's Referer names it; ""
// when it names none (a page's referrer policy may leave it out, never name another document).
std::string referrer_origin(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* referrer = headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  if (referrer == nullptr) return "";
  return serialized_origin(referrer).value_or("");
}

}  // namespace

void EngineHandovers::watch_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer self) {
                     static_cast<EngineHandovers*>(self)->on_download(download);
                   }),
                   this);
}

void EngineHandovers::watch_view(WebKitWebView* view) {
  // https://webkitgtk.org/reference/webkit2gtk/stable/signal.WebView.decide-policy.html
  g_signal_connect(view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView* from, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                     static_cast<EngineHandovers*>(self)->note(from, decision, type);
                     return FALSE;  // noted only: the decision is the engine's and other handlers'
                   }),
                   this);
  // Any frame's window.open or link to a new window, whatever the page intercepts or not. No
  // view returned: no second window. https://webkitgtk.org/reference/webkit2gtk/stable/signal.WebView.create.html
  g_signal_connect(view, "create",
                   G_CALLBACK(+[](WebKitWebView* from, WebKitNavigationAction* action, gpointer self) -> GtkWidget* {
                     WebKitURIRequest* request = webkit_navigation_action_get_request(action);
                     const char* uri = webkit_uri_request_get_uri(request);
                     const std::string top = committed_page(from);
                     const std::string maker = referrer_origin(request);
                     static_cast<EngineHandovers*>(self)->gate_.hand_over(
                         {HandoverKind::new_window, uri != nullptr ? uri : "",
                          webkit_navigation_action_is_user_gesture(action) != FALSE, false, top, maker});
                     return nullptr;
                   }),
                   this);
  // The extension's word, from the engine, that a listener's click or key reached a document.
  g_signal_connect(view, "user-message-received",
                   G_CALLBACK(+[](WebKitWebView*, WebKitUserMessage* message, gpointer self) -> gboolean {
                     if (std::string_view(webkit_user_message_get_name(message)) != kActivationMessageName) return FALSE;
                     GVariant* parameters = webkit_user_message_get_parameters(message);
                     if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE(kActivationMessageType))) {
                       const char* origin = nullptr;
                       g_variant_get(parameters, "(&s)", &origin);
                       static_cast<EngineHandovers*>(self)->budget_->listener_acted(origin);
                     }
                     return TRUE;
                   }),
                   this);
  g_signal_connect(view, "destroy", G_CALLBACK(+[](WebKitWebView* gone, gpointer self) {
                     static_cast<EngineHandovers*>(self)->recent_.erase(gone);
                   }),
                   this);
}

void EngineHandovers::note(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    recent_[view].navigations.note(uri != nullptr ? uri : "",
                                   webkit_navigation_action_is_user_gesture(action) != FALSE);
  } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    recent_[view].responses.note(uri != nullptr ? uri : "",
                                 webkit_response_policy_decision_is_main_frame_main_resource(response) != FALSE);
  }
}

void EngineHandovers::on_download(WebKitDownload* download) {
  // Before the response arrives, so no destination is ever chosen and no file is created.
  // https://webkitgtk.org/reference/webkit2gtk/stable/method.Download.cancel.html
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = webkit_uri_request_get_uri(request);
  const std::string address = uri != nullptr ? uri : "";
  WebKitWebView* view = webkit_download_get_web_view(download);
  const std::string top = view != nullptr ? committed_page(view) : "";
  bool by_user = false;
  bool from_top = false;
  if (const auto found = recent_.find(view); found != recent_.end()) {
    by_user = found->second.navigations.latest(address).value_or(false);
    // A frame's response says only "not the top-level document's"; the Referer still tells a
    // frame of the page's own origin from another site's.
    from_top = found->second.responses.latest(address).value_or(false) || made_by_top_document(request, top);
  }
  webkit_download_cancel(download);
  // Nothing to tell the page: a refusal leaves things as a cancelled download would.
  gate_.hand_over({HandoverKind::download, address, by_user, from_top, top});
}

}  // namespace velmora

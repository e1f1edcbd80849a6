// The event module's commands: argument reading and the name rule in front of the router.
#include "modules/event/event_module.hpp"

#include "bridge/dispatch/command_failure.hpp"
#include "bridge/dispatch/read_argument.hpp"
#include "modules/event/event_name.hpp"
#include "modules/event/event_listeners_js.hpp"

#include <stdexcept>
#include <string>
#include <utility>

namespace velmora {
namespace {

// Page scripts count in doubles: ids stay below 2^53 so they survive the trip exactly.
constexpr std::int64_t kLargestId = (std::int64_t{1} << 53) - 1;

// The router's listen() expects a name that is already valid, so the rule is applied here. The
// unchecked dereference leans on Presence::required; payload(), whose argument is optional, uses
// value_or instead.
std::string event_name(const CommandCall& call) {
  std::string name = *take(read_argument(call, "event", Presence::required, "a string"));
  if (!is_valid_event_name(name)) throw CommandFailure(invalid_args_text("event", call.cmd, kInvalidEventNameDetail));
  return name;
}

// The cast to unsigned relies on the lower bound of 0 passed here: -1 would otherwise turn into
// 2^64 - 1.
std::uint64_t id_argument(const CommandCall& call, std::string_view key) {
  return static_cast<std::uint64_t>(
      *take(read_integer_argument(call, key, Presence::required, "a listener id", 0, kLargestId)));
}

// A missing payload becomes JSON null, so listeners still get a "payload" member.
nlohmann::json payload(const CommandCall& call) {
  return take(read_json_argument(call, "payload", Presence::optional)).value_or(nullptr);
}

}  // namespace

// Both pointers are checked once here; the commands then use them without a test.
EventModule::EventModule(std::shared_ptr<EventRouter> router, std::shared_ptr<const PageDocuments> documents)
    : router_(std::move(router)), documents_(std::move(documents)) {
  if (!router_) throw std::invalid_argument("the event module needs a router");
  if (!documents_) throw std::invalid_argument("the event module needs the record of documents");
}

std::string_view EventModule::page_script() const { return embedded::event_listeners_js; }

// Returns false, with the responder untouched, for a command that is not this module's. emit and
// emit_to share one method and differ only in whether a target is read.
bool EventModule::handle(CommandCall& call, Responder& responder) {
  if (call.cmd == "listen") {
    answer_call(responder, [&] { listen(call, responder); });
  } else if (call.cmd == "unlisten") {
    answer_call(responder, [&] { unlisten(call, responder); });
  } else if (call.cmd == "emit") {
    answer_call(responder, [&] { emit(call, responder, false); });
  } else if (call.cmd == "emit_to") {
    answer_call(responder, [&] { emit(call, responder, true); });
  } else {
    return false;
  }
  return true;
}

void EventModule::listen(const CommandCall& call, Responder& responder) {
  std::string event = event_name(call);
  const std::uint64_t handler = id_argument(call, "handler");
  DocumentId document = documents_->caller(call);
  // The count is taken before adding, so the 1024th listener is accepted and the 1025th refused.
  if (router_->listener_count(document) >= kMaxListenersPerDocument) {
    throw CommandFailure("too many event listeners: this page holds " + std::to_string(kMaxListenersPerDocument) +
                         ", the most a page may; stop listening to events no longer needed");
  }
  // The document id is moved from here, so the count above has to come first.
  const ListenerPlace place{call.window_label, std::move(document)};
  responder.resolve(router_->listen(place, std::move(event), handler));
}

// Removing a listener that is already gone is no failure: the page's wish holds either way.
void EventModule::unlisten(const CommandCall& call, Responder& responder) {
  const std::string event = event_name(call);
  // This is the id that listen answered with, not the handler number the page chose.
  const std::uint64_t id = id_argument(call, "event_id");
  router_->unlisten(documents_->caller(call), event, id);
  responder.resolve(nullptr);
}

// Everything is read, measured and checked before the first delivery, so a refused emit reaches no
// listener at all.
void EventModule::emit(const CommandCall& call, Responder& responder, bool to_target) {
  std::optional<std::string> target;
  if (to_target) target = take(read_argument(call, "target", Presence::required, "a string"));
  const std::string event = event_name(call);
  const nlohmann::json value = payload(call);
  // Written once, so the text that is measured is the very text that is sent.
  const std::string written = EventRouter::written_payload(value);
  const std::size_t listeners = router_->reach(event, target);
  // With no listeners nothing is delivered, so no limit applies; the test also keeps the division
  // below from dividing by zero.
  if (listeners > 0) {
    const std::size_t bytes = written.size();
    // Dividing the limit avoids a product that could overflow. With 3 listeners the quotient is
    // 11184810, so a payload of 11184811 bytes is refused: three copies make 33554433, one past 32
    // MiB.
    if (bytes > kMaxEmitDeliveryBytes / listeners) {
      throw CommandFailure("Command " + call.cmd + " refused: its payload of " + std::to_string(bytes) +
                           " bytes to " + std::to_string(listeners) + " listeners is more than the limit of " +
                           std::to_string(kMaxEmitDeliveryBytes) + " bytes an emit may deliver");
    }
    const std::size_t waiting = router_->waiting_bytes();
    // The min keeps the unsigned subtraction from wrapping once more than the limit is waiting;
    // the room left is then 0. With 40 MiB waiting there is room for 8 MiB, so 3 MiB to 3
    // listeners is refused. The check above already bounds the product.
    if (bytes * listeners > kMaxWaitingEventBytes - std::min(waiting, kMaxWaitingEventBytes)) {
      throw CommandFailure("Command " + call.cmd + " refused: " + std::to_string(waiting) +
                           " bytes of earlier events still wait for delivery, and this one's " +
                           std::to_string(bytes * listeners) + " would pass the limit of " +
                           std::to_string(kMaxWaitingEventBytes) + " bytes waiting at once; emit again once they arrive");
    }
  }
  router_->emit_written(event, written, target);
  // Success means the event was handed to the sink; its deliveries may still be waiting.
  responder.resolve(nullptr);
}

}  // namespace velmora

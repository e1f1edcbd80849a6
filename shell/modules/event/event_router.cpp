// The listener list and delivery by event name and target label.
#include "shell/modules/event/event_router.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace velmora {

EventRouter::EventRouter(std::shared_ptr<EventSink> sink) : sink_(std::move(sink)) {
  if (!sink_) throw std::invalid_argument("the event router needs a sink");
}

std::uint64_t EventRouter::listen(const ListenerPlace& place, std::string event, std::uint64_t handler) {
  const std::uint64_t id = next_id_++;
  listeners_.push_back({id, handler, std::move(event), place});
  return id;
}

bool EventRouter::unlisten(const DocumentId& document, std::string_view event, std::uint64_t id) {
  const auto found = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
    return l.id == id && l.event == event && l.place.document == document;
  });
  if (found == listeners_.end()) return false;
  listeners_.erase(found);
  return true;
}

void EventRouter::emit(std::string_view event, const nlohmann::json& payload) {
  // A handler may listen or unlisten while it runs in its page, but that comes back later as
  // calls of its own: the list does not change during this loop. Copy anyway, for sinks that
  // deliver synchronously and re-enter.
  const std::vector<Listener> listeners = listeners_;
  for (const Listener& listener : listeners) {
    if (listener.event == event) deliver(listener, payload);
  }
}

void EventRouter::emit_to(std::string_view target, std::string_view event, const nlohmann::json& payload) {
  const std::vector<Listener> listeners = listeners_;
  for (const Listener& listener : listeners) {
    if (listener.event == event &&
        (listener.place.window_label == target || listener.place.document.webview_label == target)) {
      deliver(listener, payload);
    }
  }
}

void EventRouter::forget_document(const DocumentId& document) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.place.document == document; });
}

std::size_t EventRouter::listener_count(const DocumentId& document) const {
  return static_cast<std::size_t>(
      std::count_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) { return l.place.document == document; }));
}

void EventRouter::deliver(const Listener& listener, const nlohmann::json& payload) {
  const nlohmann::json message = {{"event", listener.event}, {"handler", listener.handler}, {"payload", payload}};
  // Invalid UTF-8 in a payload cannot come from a page (its JSON was decoded), but a host-made
  // payload such as a dropped file's name may hold any bytes: replace them rather than throw.
  sink_->deliver_to(listener.place.document, message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace velmora

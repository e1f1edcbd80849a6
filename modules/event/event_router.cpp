// The listener list and delivery by event name and target label.
#include "modules/event/event_router.hpp"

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

void EventRouter::emit(std::string_view event, const nlohmann::json& payload, std::optional<std::string_view> target) {
  emit_written(event, written_payload(payload), target);
}

std::string EventRouter::written_payload(const nlohmann::json& payload) {
  return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void EventRouter::emit_written(std::string_view event, std::string_view payload_json,
                               std::optional<std::string_view> target) {
  // Each message is pieced together around the payload's one written form.
  const std::string head = R"({"event":)" + written_payload(std::string(event)) + R"(,"handler":)";
  const std::string tail = R"(,"payload":)" + std::string(payload_json) + "}";
  // A handler may listen or unlisten while it runs in its page, but that comes back later as
  // calls of its own: the list does not change during this loop. Copy anyway, for sinks that
  // deliver synchronously and re-enter.
  const std::vector<Listener> listeners = listeners_;
  for (const Listener& listener : listeners) {
    if (hears(listener, event, target)) {
      const std::string message = head + std::to_string(listener.handler) + tail;
      const std::size_t size = message.size();
      *waiting_ += size;
      sink_->deliver_counted(listener.place.document, message, [waiting = std::weak_ptr<std::size_t>(waiting_), size] {
        if (const std::shared_ptr<std::size_t> bytes = waiting.lock()) *bytes -= std::min(*bytes, size);
      });
    }
  }
}

std::size_t EventRouter::reach(std::string_view event, std::optional<std::string_view> target) const {
  return static_cast<std::size_t>(std::count_if(
      listeners_.begin(), listeners_.end(), [&](const Listener& l) { return hears(l, event, target); }));
}

bool EventRouter::hears(const Listener& listener, std::string_view event, std::optional<std::string_view> target) {
  return listener.event == event && (!target || listener.place.window_label == *target ||
                                     listener.place.document.webview_label == *target);
}

void EventRouter::forget_document(const DocumentId& document) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.place.document == document; });
}

std::size_t EventRouter::listener_count(const DocumentId& document) const {
  return static_cast<std::size_t>(
      std::count_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) { return l.place.document == document; }));
}

}  // namespace velmora

// Who listens to which event, and handing emitted events to the pages that listen.
#pragma once

#include "modules/event/event_sink.hpp"
#include "modules/page_documents.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Where a listener lives: one document (a page, or a frame of it) of a web view inside a window.
struct ListenerPlace {
  std::string window_label;
  DocumentId document;
};

class EventRouter {
 public:
  explicit EventRouter(std::shared_ptr<EventSink> sink);

  // Registers the page's handler `handler` (an id the page chose) for `event`; returns the
  // listener's id, unique for the run. The name must already be valid (is_valid_event_name).
  std::uint64_t listen(const ListenerPlace& place, std::string event, std::uint64_t handler);

  // Removes the listener `id` when it belongs to that document and to `event`; a document
  // cannot remove another's listeners. Returns whether one was removed.
  bool unlisten(const DocumentId& document, std::string_view event, std::uint64_t id);

  // To every listener of `event`, or with a `target` to those whose window label or web-view label
  // is `target`.
  void emit(std::string_view event, const nlohmann::json& payload, std::optional<std::string_view> target = {});

  // The same with the payload already written as JSON text, valid UTF-8.
  void emit_written(std::string_view event, std::string_view payload_json, std::optional<std::string_view> target);

  // A payload as emit writes it: invalid UTF-8 (possible only in a host-made payload, such as a
  // dropped file's name) replaced rather than thrown at.
  [[nodiscard]] static std::string written_payload(const nlohmann::json& payload);

  void emit_to(std::string_view target, std::string_view event, const nlohmann::json& payload) {
    emit(event, payload, target);
  }

  // How many listeners an emit with these arguments reaches.
  [[nodiscard]] std::size_t reach(std::string_view event, std::optional<std::string_view> target = {}) const;

  // The document is gone: its listeners go with it.
  void forget_document(const DocumentId& document);

  [[nodiscard]] std::size_t listener_count() const { return listeners_.size(); }

  // The listeners the document holds.
  [[nodiscard]] std::size_t listener_count(const DocumentId& document) const;

  // The bytes of the deliveries handed to the sink that the engine has not taken yet, across
  // every emit: each is a message held in the window's own process until then.
  [[nodiscard]] std::size_t waiting_bytes() const { return *waiting_; }

 private:
  struct Listener {
    std::uint64_t id;
    std::uint64_t handler;
    std::string event;
    ListenerPlace place;
  };

  [[nodiscard]] static bool hears(const Listener& listener, std::string_view event,
                                  std::optional<std::string_view> target);

  std::shared_ptr<EventSink> sink_;
  std::vector<Listener> listeners_;
  std::uint64_t next_id_ = 1;
  // Shared with the sink's completions, which may come after the router is gone.
  std::shared_ptr<std::size_t> waiting_ = std::make_shared<std::size_t>(0);
};

}  // namespace velmora

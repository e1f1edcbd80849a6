// The window shell's module "event": pages listen to, stop listening to and emit named events.
#pragma once

#include "bridge/dispatch/command_module.hpp"
#include "modules/event/event_router.hpp"

#include <memory>
#include <string_view>

namespace velmora {

// The listeners one document may hold at once: many more than a page listens to, few enough that a
// page adding them in a loop holds little.
inline constexpr std::size_t kMaxListenersPerDocument = 1024;

// The most one emit may hand to pages: its payload's size times the listeners it reaches. Each
// delivery is a copy of the payload in the window's own process and in the page's, so a large
// payload to many listeners would otherwise hold the window's thread and gigabytes at once.
inline constexpr std::size_t kMaxEmitDeliveryBytes = 32 * 1024 * 1024;

// The most that may wait for delivery across all emits: a page that emits without waiting for
// its events to arrive would otherwise pile copies up in the window's process (thirty emits at
// the limit above, not awaited, took it past 700 MiB). An emit that would pass it is refused.
inline constexpr std::size_t kMaxWaitingEventBytes = 48 * 1024 * 1024;

class EventModule final : public CommandModule {
 public:
  // `documents` names the document that calls: a listener is its document's, frames' each their own.
  EventModule(std::shared_ptr<EventRouter> router, std::shared_ptr<const PageDocuments> documents);

  [[nodiscard]] std::string_view name() const override { return "event"; }
  bool handle(CommandCall& call, Responder& responder) override;

  // Keeps the page's handlers and dispatches what the host delivers to them.
  [[nodiscard]] std::string_view page_script() const override;

 private:
  void listen(const CommandCall& call, Responder& responder);
  void unlisten(const CommandCall& call, Responder& responder);
  void emit(const CommandCall& call, Responder& responder, bool to_target);

  std::shared_ptr<EventRouter> router_;
  std::shared_ptr<const PageDocuments> documents_;
};

}  // namespace velmora

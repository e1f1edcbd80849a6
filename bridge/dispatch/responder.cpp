// Settles a call at most once.
#include "bridge/dispatch/responder.hpp"

#include "bridge/dispatch/text_excerpt.hpp"

#include <atomic>
#include <string>
#include <utility>

namespace velmora {

struct Responder::State {
  Deliver deliver;
  std::atomic<bool> settled{false};
};

Responder::Responder(Deliver deliver) : state_(std::make_shared<State>()) {
  state_->deliver = std::move(deliver);
}

void Responder::resolve(nlohmann::json value) {
  settle({Reply::Outcome::success, std::move(value)});
}

void Responder::resolve_bytes(RawBytes bytes) {
  settle({Reply::Outcome::success, std::move(bytes)});
}

void Responder::reject(nlohmann::json value) {
  settle({Reply::Outcome::failure, std::move(value)});
}

// Failure texts may quote what a page sent; however long that was, the reply stays short.
void Responder::reject_text(std::string_view text) {
  reject(nlohmann::json(text_excerpt(text, kMaxFailureTextBytes)));
}

bool Responder::settled() const { return state_->settled.load(); }

void Responder::settle(Reply reply) {
  // exchange() makes the check and the claim one step, so two racing settlements deliver once.
  if (state_->settled.exchange(true)) return;
  if (state_->deliver) state_->deliver(std::move(reply));
}

}  // namespace velmora

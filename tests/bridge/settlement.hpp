// Collects what a responder delivers, so tests can tell "never settled" from "settled once".
#pragma once

#include "bridge/dispatch/responder.hpp"

#include <memory>
#include <vector>

namespace velmora::testing {

struct Settlements {
  std::shared_ptr<std::vector<Reply>> replies = std::make_shared<std::vector<Reply>>();

  [[nodiscard]] Responder responder() const {
    return Responder([replies = replies](Reply reply) { replies->push_back(std::move(reply)); });
  }
  [[nodiscard]] std::size_t count() const { return replies->size(); }
  [[nodiscard]] const Reply& only() const { return replies->at(0); }
};

}  // namespace velmora::testing

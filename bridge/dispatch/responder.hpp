// Settles a call at most once: the first reply is delivered, every later one does nothing.
#pragma once

#include "bridge/dispatch/command_call.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <variant>

namespace velmora {

struct Reply {
  enum class Outcome { success, failure };
  Outcome outcome = Outcome::success;
  // A failure is always JSON; a success may also be raw bytes.
  std::variant<nlohmann::json, RawBytes> value;
};

// The longest failure text reject_text passes on; longer ones end in "…".
inline constexpr std::size_t kMaxFailureTextBytes = 1024;

// Copies share one settlement, so a handler that hands its responder on still settles once.
class Responder {
 public:
  using Deliver = std::function<void(Reply)>;

  explicit Responder(Deliver deliver);

  void resolve(nlohmann::json value);
  void resolve_bytes(RawBytes bytes);
  void reject(nlohmann::json value);
  void reject_text(std::string_view text);

  [[nodiscard]] bool settled() const;

 private:
  void settle(Reply reply);

  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace velmora

// Reading the stream keeper's messages strictly: a page can send anything to the keeper's handler.
#include "keeper/keeper_message.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velmora {
namespace {

// Turns a page's JSON text into a typed KeeperMessage, and drops and recoveries into log lines.
// read_keeper_message checks size, syntax, kind and then the fields that kind uses, and gives
// nothing at the first of these that fails; an unusable host or seconds value alone does not
// refuse the message. KeeperDesk acts on the kind and asks KeeperLogBudget before it writes a
// line.
constexpr std::size_t kMaxHostBytes = 255;

// Exact, case-sensitive lookup. The type is tested first because get_ref throws when the value is
// not a string.
template <typename Enum, std::size_t N>
std::optional<Enum> named(const nlohmann::json& value, const std::pair<std::string_view, Enum> (&names)[N]) {
  if (!value.is_string()) {
    return std::nullopt;
  }
  const std::string& text = value.get_ref<const std::string&>();
  for (const auto& [name, item] : names) {
    if (text == name) {
      return item;
    }
  }
  return std::nullopt;
}

constexpr std::pair<std::string_view, KeeperMessageKind> kKinds[] = {
    {"wait", KeeperMessageKind::wait},
    {"stall-check", KeeperMessageKind::stall_check},
    {"dropped", KeeperMessageKind::dropped},
    {"recovered", KeeperMessageKind::recovered},
};
constexpr std::pair<std::string_view, DropReason> kReasons[] = {
    {"error", DropReason::error},
    {"ended", DropReason::ended},
    {"stalled", DropReason::stalled},
};

std::string_view reason_name(DropReason reason) {
  for (const auto& [name, item] : kReasons) {
    if (item == reason) {
      return name;
    }
  }
  return "error";
}

// Only what a URL's host can be (a name, an IPv4 address, a bracketed IPv6 one, a port), so that
// nothing the page chose beyond that reaches the log.
bool plain_host(std::string_view host) {
  return !host.empty() && host.size() <= kMaxHostBytes &&
         std::all_of(host.begin(), host.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
         });
}

}  // namespace

std::optional<KeeperMessage> read_keeper_message(std::string_view json) {
  if (json.size() > kMaxKeeperMessageBytes) {
    return std::nullopt;
  }
  // With exceptions off, malformed text parses to a discarded value, which is no object, so the
  // next check refuses it.
  const nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
  if (!value.is_object() || !value.contains("kind")) {
    return std::nullopt;
  }
  const std::optional<KeeperMessageKind> kind = named(value["kind"], kKinds);
  if (!kind) {
    return std::nullopt;
  }
  KeeperMessage message;
  message.kind = *kind;
  // A wait or stall check needs no reason; a drop or recovery without a known one is refused.
  if (*kind == KeeperMessageKind::dropped || *kind == KeeperMessageKind::recovered) {
    const std::optional<DropReason> reason = value.contains("reason") ? named(value["reason"], kReasons)
                                                                      : std::nullopt;
    if (!reason) {
      return std::nullopt;
    }
    message.reason = *reason;
    // A host that fails the check stays empty, and the log line then says "a stream".
    if (value.contains("host") && value["host"].is_string() &&
        plain_host(value["host"].get_ref<const std::string&>())) {
      message.host = value["host"].get<std::string>();
    }
    if (value.contains("seconds") && value["seconds"].is_number()) {
      const double seconds = value["seconds"].get<double>();
      // -3 becomes 0 and 5e12 becomes 1e9, so keeper_log_line prints at most "1000000000.0", 12
      // characters in its 32-byte buffer.
      message.seconds = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1e9) : 0.0;
    }
  }
  return message;
}

std::string keeper_log_line(const KeeperMessage& message) {
  const std::string stream = message.host.empty() ? std::string("a stream") : "the stream from " + message.host;
  switch (message.kind) {
    case KeeperMessageKind::dropped:
      return "velmora-radio: " + stream + " dropped (" + std::string(reason_name(message.reason)) +
             "); trying it again";
    case KeeperMessageKind::recovered: {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.1f", message.seconds);
      return "velmora-radio: " + stream + " plays again " + seconds + " s after it dropped (" +
             std::string(reason_name(message.reason)) + ")";
    }
    case KeeperMessageKind::wait:
    case KeeperMessageKind::stall_check:
      break;
  }
  return {};
}

bool KeeperLogBudget::take(Clock::time_point now) {
  // A sliding minute, oldest line first, which relies on `now` not going backwards between calls.
  // After 20 lines at 0 s, the next is allowed at 60 s.
  while (!written_.empty() && now - written_.front() >= std::chrono::minutes(1)) {
    written_.pop_front();
  }
  if (written_.size() >= kLinesPerMinute) {
    return false;
  }
  // Only allowed lines are counted, so a flood of refused ones does not prolong the wait.
  written_.push_back(now);
  return true;
}

}  // namespace velmora

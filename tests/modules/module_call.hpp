// Drives a module as the bridge does: one call, and the one reply it settles.
#pragma once

#include "settlement.hpp"

#include "bridge/dispatch/command_module.hpp"

#include <gtest/gtest.h>

#include <optional>

#include <string>

namespace velmora::testing {

// The reply to `command` with `payload` (and `options`) from the page of the web view `webview`
// (from its document `document`, for a transport that names documents); a reply that says "no
// settlement" when the module did not recognise the command or did not settle exactly once, so
// the test fails on the mismatch.
inline Reply call_module(CommandModule& module, std::string command, Payload payload = nlohmann::json::object(),
                         std::optional<nlohmann::json> options = std::nullopt, std::string webview = "main",
                         std::string document = {}) {
  CommandCall call;
  call.cmd = std::move(command);
  call.payload = std::move(payload);
  call.options = std::move(options);
  call.window_label = "main";
  call.webview_label = std::move(webview);
  call.document = std::move(document);
  Settlements settlements;
  Responder responder = settlements.responder();
  const bool recognised = module.handle(call, responder);
  EXPECT_TRUE(recognised) << call.cmd;
  EXPECT_EQ(settlements.count(), 1u) << call.cmd;
  if (!recognised || settlements.count() != 1) return {Reply::Outcome::failure, nlohmann::json("no settlement")};
  return settlements.only();
}

// Whether the module takes `command`; a command it does not take must settle nothing.
inline bool recognises(CommandModule& module, std::string command) {
  CommandCall call;
  call.cmd = std::move(command);
  Settlements settlements;
  Responder responder = settlements.responder();
  const bool recognised = module.handle(call, responder);
  if (!recognised) {
    EXPECT_EQ(settlements.count(), 0u) << call.cmd;
  }
  return recognised;
}

// The success value, or a text that shows the rejection where a value was expected.
inline nlohmann::json value_of(const Reply& reply) {
  const auto* value = std::get_if<nlohmann::json>(&reply.value);
  if (reply.outcome != Reply::Outcome::success || value == nullptr) {
    return "rejected: " + (value ? value->dump() : std::string("bytes"));
  }
  return *value;
}

// The rejection text, or a text that shows the success where a rejection was expected.
inline std::string rejection_of(const Reply& reply) {
  const auto* value = std::get_if<nlohmann::json>(&reply.value);
  if (reply.outcome != Reply::Outcome::failure || value == nullptr || !value->is_string()) {
    return "resolved: " + (value ? value->dump() : std::string("bytes"));
  }
  return value->get<std::string>();
}

}  // namespace velmora::testing

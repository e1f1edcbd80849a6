// One call from a page script, as the host receives it.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmora {

struct PermissionEntry;

// Arguments that a page sent as an ArrayBuffer, a typed array or an Array.
using RawBytes = std::vector<std::uint8_t>;

// JSON arguments normally; raw bytes are a case of their own, never decoded as JSON.
using Payload = std::variant<nlohmann::json, RawBytes>;

struct CommandCall {
  std::string cmd;
  Payload payload = nlohmann::json::object();
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::optional<nlohmann::json> options;
  std::string invoke_key;
  std::string page_address;
  // The top-level document's address, as the engine reports it, when the call may come from a
  // frame; nothing when the transport knows the caller is the top-level document itself.
  std::optional<std::string> top_page_address;
  // The documents between the calling frame and the top-level one, nearest first, each as its
  // origin + "/" ("null" when opaque), as the engine reports them. A frame acts for every page
  // around it, so each of them must be granted what the caller asks for.
  std::vector<std::string> enclosing_page_addresses;
  std::string window_label;
  std::string webview_label;
  // The calling document's name, unique for the run, when the transport names each document,
  // frames' included; empty when it knows only that the web view's top-level document called.
  std::string document;
  // The engine says the calling document acts on a fresh user activation (the listener's click or
  // key, in its handler). Only a transport that can ask the engine, out of the page's reach, sets it.
  bool user_activation = false;
  // The permission entries that allowed a module command; filled in when the call is judged, and
  // valid as long as the permission table that produced them.
  std::vector<const PermissionEntry*> permissions;
  // Set by the bridge's judge once the call's key, name and pages let it go on; dispatch then
  // routes it without judging it again. Only the bridge sets it.
  bool judged = false;
};

}  // namespace velmora

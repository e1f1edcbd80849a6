// The limits of one page call and their refusal texts, shared by the host and the web process
// extension, which checks them before a call leaves the page's process.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// The longest command name: the longest real one has 30 characters. The name is quoted in reply
// texts, so a page could otherwise have the host copy and send back whatever it wrote.
inline constexpr std::size_t kMaxCommandNameBytes = 256;
// The largest arguments as JSON text, and the largest options text, that one call may carry: far
// above anything a command of this program reads as text, far below what would stall the event loop.
inline constexpr std::size_t kMaxCallPayloadBytes = 16 * 1024 * 1024;
// The largest arguments sent as raw bytes: the pixels of the largest picture a page may hand over
// (4096 x 4096, four bytes a pixel), so that the image module's own bounds are the ones that bite.
inline constexpr std::size_t kMaxCallBytesPayload = 64 * 1024 * 1024;
// How deep arrays and objects may nest in a call's JSON. Deeper input is refused unparsed.
inline constexpr std::size_t kMaxCallJsonDepth = 128;
// How many values a call's JSON may hold (arrays and records counted with what they hold), so
// that what the parser builds is bounded, not only the text: 16 MiB of "[{},{},...]" would be
// over five million records. Pictures travel as raw bytes, which this does not count.
inline constexpr std::size_t kMaxCallJsonValues = 262144;

// "Command refused: its name holds {n} bytes, more than the limit of 256"; the name is not quoted.
[[nodiscard]] inline std::string command_name_over_limit_text(std::size_t name_bytes) {
  return "Command refused: its name holds " + std::to_string(name_bytes) + " bytes, more than the limit of " +
         std::to_string(kMaxCommandNameBytes);
}

// "Command {cmd} refused: its {what} hold {n} bytes, more than the limit of {limit}", for the
// arguments or the options of a call whose name is within its limit.
[[nodiscard]] inline std::string call_part_over_limit_text(std::string_view cmd, std::string_view what,
                                                           std::size_t bytes,
                                                           std::size_t limit = kMaxCallPayloadBytes) {
  return "Command " + std::string(cmd) + " refused: its " + std::string(what) + " hold " + std::to_string(bytes) +
         " bytes, more than the limit of " + std::to_string(limit);
}

// "Command {cmd} refused: its {what} hold more than the limit of 262144 values".
[[nodiscard]] inline std::string call_part_values_over_limit_text(std::string_view cmd, std::string_view what) {
  return "Command " + std::string(cmd) + " refused: its " + std::string(what) + " hold more than the limit of " +
         std::to_string(kMaxCallJsonValues) + " values";
}

}  // namespace velmora

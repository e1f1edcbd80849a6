// The user messages that carry the stream keeper's reports between the web process extension and
// the view, and the host's answers.
#pragma once

namespace velmora {

// Web process to view, with a reply: (the reporting document's name, its origin as the engine
// reports it, the origins of the documents around it nearest first, the report's JSON text). The
// name and origins are the ones the document's calls carry (see call_message.hpp); the text is
// within kMaxKeeperMessageBytes, measured before the extension copied it.
inline constexpr char kKeeperMessageName[] = "velmora-keeper";
inline constexpr char kKeeperMessageType[] = "(ssass)";

// The reply: whether the host took the report (or its time came), or refused it.
inline constexpr char kKeeperAnswerType[] = "(b)";

// The name under which the extension leaves the keeper's post function on a new document's
// global object, for the keeper's transport to take away before any of the page's scripts runs.
inline constexpr char kKeeperPostName[] = "velmoraKeeperPost";

}  // namespace velmora

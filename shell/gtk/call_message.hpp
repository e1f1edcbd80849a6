// The user messages that carry a page call between the web process extension and the view.
#pragma once

namespace velmora {

// Web process to view, with a reply: (invoke key, command name, the calling document's origin as
// the engine reports it, its address, the top-level document's origin and address, callback id,
// error id, options JSON text or nothing, whether the payload is raw bytes, the payload: JSON text
// or the bytes, the calling document's name, the origins of the documents around the caller,
// nearest first, whether the engine says the calling document has a fresh user activation). The command name travels as bytes, so that it arrives exactly as the page wrote
// it, even with a NUL inside.
inline constexpr char kCallMessageName[] = "velmora-call";
inline constexpr char kCallMessageType[] = "(sayssssuumsbaysasb)";

// The most documents around a caller whose origins a call carries, and the longest origin of
// them: frames nest a few deep in practice. A deeper chain, or a longer origin, travels as one
// opaque origin, which no page's grant matches.
inline constexpr unsigned kMaxEnclosingDocuments = 64;
inline constexpr unsigned kMaxEnclosingOriginBytes = 2048;

// Web process to view, no reply: a document began, before any script of it ran: (its name, whether
// it is the top-level document, the name of the document its frame showed before or "", the place
// of its frame: its origin and the origins around it, nearest first, each after a space). A
// document's name is unique for the run: the web process's id and a count of its documents. The
// messages of one web process arrive in the order sent, so a call always comes after its
// document's message, and a frame's next document's message after the calls of the one before.
inline constexpr char kDocumentMessageName[] = "velmora-document";
inline constexpr char kDocumentMessageType[] = "(sbss)";

// Web process to view, no reply: the frame that showed the document was removed from its page:
// (the document's name).
inline constexpr char kDocumentEndedMessageName[] = "velmora-document-ended";
inline constexpr char kDocumentEndedMessageType[] = "(s)";

// Web process to view, no reply: a listener's click or key (a trusted mousedown, keydown other
// than Escape, or touchend, seen in the extension's own script world) reached a document: (its
// origin as the engine reports it). Each is one activation for the hand-over rule.
inline constexpr char kActivationMessageName[] = "velmora-activation";
inline constexpr char kActivationMessageType[] = "(s)";

// View to web process, no reply: hand an event to one document: (its name, the event's JSON
// text), given to the dispatcher of the document's main world only while the frame still shows
// that document.
inline constexpr char kEventMessageName[] = "velmora-event";
inline constexpr char kEventMessageType[] = "(ss)";

// The reply: (ReplyKind as a byte, the body). A call the host drops gets no reply at all; the
// engine then answers the web process with an error of its own, which the bridge takes as
// "dropped".
inline constexpr char kReplyMessageName[] = "velmora-reply";
inline constexpr char kReplyMessageType[] = "(yay)";

// The context's initialization data for the extension: (the bridge script, settings in place;
// the desktop entry that the engine's media player reports, the application's identifier; the
// body of the function that hands a document one event, with its parameter `message`).
inline constexpr char kExtensionDataType[] = "(sss)";

}  // namespace velmora

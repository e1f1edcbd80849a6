// The user messages that carry a page call between the web process extension and the view.
#pragma once

namespace velmora {

// Web process to view, with a reply: (invoke key, command name, the calling document's origin as
// the engine reports it, its address, the top-level document's origin and address, callback id,
// error id, options JSON text or nothing, whether the payload is raw bytes, the payload: JSON text
// or the bytes, the origins of the documents around the caller, nearest first). The command name
// travels as bytes, so that it arrives exactly as the page wrote it, even with a NUL inside.
inline constexpr char kCallMessageName[] = "velmora-call";
inline constexpr char kCallMessageType[] = "(sayssssuumsbayas)";

// The most documents around a caller whose origins a call carries, and the longest origin of
// them: frames nest a few deep in practice. A deeper chain, or a longer origin, travels as one
// opaque origin, which no page's grant matches.
inline constexpr unsigned kMaxEnclosingDocuments = 64;
inline constexpr unsigned kMaxEnclosingOriginBytes = 2048;

// The reply: (ReplyKind as a byte, the body). A call the host drops gets no reply at all; the
// engine then answers the web process with an error of its own, which the bridge takes as
// "dropped".
inline constexpr char kReplyMessageName[] = "velmora-reply";
inline constexpr char kReplyMessageType[] = "(yay)";

// The context's initialization data for the extension: (the bridge script, settings in place;
// the desktop entry that the engine's media player reports, the application's identifier).
inline constexpr char kExtensionDataType[] = "(ss)";

}  // namespace velmora

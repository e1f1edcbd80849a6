// The user messages that carry a page call between the web process extension and the view.
#pragma once

namespace velmora {

// Web process to view, with a reply: (invoke key, command name, the calling document's origin as
// the engine reports it, its address, the top-level document's origin and address, callback id, error id, options JSON text or nothing,
// whether the payload is raw bytes, the payload: JSON text or the bytes). The command name
// travels as bytes, so that it arrives exactly as the page wrote it, even with a NUL inside.
inline constexpr char kCallMessageName[] = "velmora-call";
inline constexpr char kCallMessageType[] = "(sayssssuumsbay)";

// The reply: (ReplyKind as a byte, the body). A call the host drops gets no reply at all; the
// engine then answers the web process with an error of its own, which the bridge takes as
// "dropped".
inline constexpr char kReplyMessageName[] = "velmora-reply";
inline constexpr char kReplyMessageType[] = "(yay)";

// The context's initialization data for the extension: (the bridge script, settings in place;
// the desktop entry that the engine's media player reports, the application's identifier).
inline constexpr char kExtensionDataType[] = "(ss)";

}  // namespace velmora

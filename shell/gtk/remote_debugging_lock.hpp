// Keeping the engine's remote inspector shut in the shipped program.
#pragma once

namespace velmora {

// The engine opens a remote inspector on a local port, listing and driving every page of the
// program, when its process starts with WEBKIT_INSPECTOR_SERVER (or the HTTP form) set. The shipped
// program reads no variable of its own and must not let one open that door either: this removes
// them before the engine starts. A debug build leaves them, for its developers.
void lock_remote_debugging();

}  // namespace velmora

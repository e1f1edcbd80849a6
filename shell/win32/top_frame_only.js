// Runs the enclosed document-start script in the top-level document only. The engine runs
// document-start scripts in every frame, and a frame of another site inside a page must get
// neither the bridge nor its key. This check runs before any script of the document, so nothing
// of the page can have replaced `window` or `top` yet.
if (window === window.top) {
/*__VELMORA_TOP_FRAME_SCRIPT__*/
}

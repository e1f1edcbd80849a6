// Runs the enclosed stream keeper only in documents of the station's origin, the top-level one or
// a frame. The engine runs document-start scripts in every frame, and a frame of another site must
// not get the keeper's transport nor its key. This check runs before any script of the document,
// so nothing of the page can have replaced `window.location` yet.
if (window.location.origin === /*__VELMORA_STATION_ORIGIN__*/) {
/*__VELMORA_STATION_SCRIPT__*/
}

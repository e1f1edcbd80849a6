// The body of the function a window shell calls in a page's main world to hand it one event;
// `message` arrives as an argument value, the JSON text of {event, handler, payload}.
const events = window.__VELMORA_EVENT_INTERNALS__;
if (events) {
  events.dispatch(message);
}

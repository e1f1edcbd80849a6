// The page's half of the event module: this document's event handlers, and the entry point through
// which the host hands an event to them. The window shell runs it at the start of every top-level
// document, after the bridge object; a new document starts with no handlers and the host forgets
// the old document's listeners.
"use strict";

const internals = window.__VELMORA_INTERNALS__;
if (internals) {
  const invoke = internals.invoke;
  const parse = JSON.parse;
  const MapType = Map;
  const report = typeof window.reportError === "function"
    ? window.reportError.bind(window)
    : (error) => window.setTimeout(() => { throw error; });

  // Handler id (chosen here, before the host knows of it, so no delivery can outrun it) ->
  // the event's name and the page's function.
  const handlers = new MapType();
  let lastHandler = 0;

  // Resolves with a function that stops the listening; rejects with the host's text for a bad name.
  async function listen(event, callback) {
    if (typeof callback !== "function") {
      throw new TypeError("event.listen needs a function to call");
    }
    const name = String(event);
    const handler = ++lastHandler;
    handlers.set(handler, { name, callback });
    let eventId;
    try {
      eventId = await invoke("plugin:event|listen", { event: name, handler });
    } catch (failure) {
      handlers.delete(handler);
      throw failure;
    }
    // Stops the calls at once; the host is told after.
    return function unlisten() {
      if (!handlers.delete(handler)) {
        return Promise.resolve();
      }
      return invoke("plugin:event|unlisten", { event: name, event_id: eventId });
    };
  }

  // `message` is the JSON text of {event, handler, payload}; the host passes it as a value.
  function dispatch(message) {
    const { event, handler, payload } = parse(message);
    const entry = handlers.get(handler);
    if (!entry || entry.name !== event) {
      return;
    }
    try {
      entry.callback({ event, id: handler, payload });
    } catch (error) {
      report(error);
    }
  }

  Object.defineProperty(window, "__VELMORA_EVENT_INTERNALS__", {
    value: Object.freeze({ listen, dispatch }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
}

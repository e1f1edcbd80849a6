// The global script API object, window.__VELMORA__: the shell's script library for pages, one
// wrapper for each command the permission table lets pages call, and the event functions. Every
// wrapper returns the promise of its call; a refusal or a failure rejects it with the host's text.
// The reference page for station developers describes each function.
(() => {
  "use strict";

  const internals = window.__VELMORA_INTERNALS__;
  if (!internals) {
    return;
  }
  const invoke = (cmd, args = {}, options = undefined) => internals.invoke(cmd, args, options);
  const freeze = Object.freeze;

  // Commands of one module, by their part after "plugin:<module>|".
  const module = (name) => (command, args = {}) => invoke(`plugin:${name}|${command}`, args);

  // --- core ---------------------------------------------------------------------------------------
  const core = freeze({ invoke });

  // --- app --------------------------------------------------------------------------------------
  const appCommand = module("app");
  const app = freeze({
    getName: () => appCommand("name"),
    getVersion: () => appCommand("version"),
    getShellVersion: () => appCommand("shell_version"),
  });

  // --- path ---------------------------------------------------------------------------------------
  const pathCommand = module("path");
  const path = freeze({
    resolveDirectory: (directory, subpath = null) => pathCommand("resolve_directory", { directory, path: subpath }),
    resolve: (...paths) => pathCommand("resolve", { paths }),
    normalize: (text) => pathCommand("normalize", { path: text }),
    join: (...paths) => pathCommand("join", { paths }),
    dirname: (text) => pathCommand("dirname", { path: text }),
    basename: (text, ext = null) => pathCommand("basename", { path: text, ext }),
    extname: (text) => pathCommand("extname", { path: text }),
    isAbsolute: (text) => pathCommand("is_absolute", { path: text }),
  });

  // --- image and resources -----------------------------------------------------------------------
  const imageCommand = module("image");
  const resourcesCommand = module("resources");
  const resources = freeze({
    close: (rid) => resourcesCommand("close", { rid }),
  });
  // An ArrayBuffer or typed array goes as the call's raw bytes (no JSON text of numbers, so the
  // image module's own bounds are the ones that apply); the command's other arguments then travel
  // as the call's headers. Tags, not instanceof: a buffer made in another frame has another
  // constructor.
  const typeTag = Function.prototype.call.bind(Object.prototype.toString);
  const rawBytes = (bytes) => {
    if (typeTag(bytes) === "[object ArrayBuffer]") {
      return new Uint8Array(bytes);
    }
    if (ArrayBuffer.isView(bytes)) {
      return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    }
    return null;
  };
  // Anything else (an Array of numbers, a wrong type) goes inside the record, where the host
  // checks it byte by byte and names what is wrong.
  const bytesCommand = (command, key, bytes, others = {}) => {
    const raw = rawBytes(bytes);
    if (raw === null) {
      return imageCommand(command, { [key]: bytes, ...others });
    }
    return invoke(`plugin:image|${command}`, raw, { headers: others });
  };
  // A held picture: its resource id and what can be asked about it.
  const heldImage = (rid) => freeze({
    rid,
    size: () => imageCommand("size", { rid }),
    rgba: () => imageCommand("rgba", { rid }),
    close: () => resources.close(rid),
  });
  const image = freeze({
    fromRgba: async (rgba, width, height) => heldImage(await bytesCommand("new", "rgba", rgba, { width, height })),
    fromBytes: async (bytes) => heldImage(await bytesCommand("from_bytes", "bytes", bytes)),
    fromPath: async (text) => heldImage(await imageCommand("from_path", { path: text })),
    // An image object for a resource id the page already holds.
    fromRid: heldImage,
  });

  // --- shell --------------------------------------------------------------------------------------
  const shellCommand = module("shell");
  const shell = freeze({
    // Hands a web, mail or telephone address to the system's handler; `openWith` names a program.
    open: (address, openWith = null) => shellCommand("open", { path: address, with: openWith }),
  });

  // --- greet --------------------------------------------------------------------------------------
  // The program's own command, outside every module.
  const greet = (name) => invoke("greet", { name });

  // --- event --------------------------------------------------------------------------------------
  const eventCommand = module("event");
  // The event module's page script runs after this one; it is looked up when first needed.
  const listeners = () => {
    const events = window.__VELMORA_EVENT_INTERNALS__;
    if (!events) {
      throw new Error("events are not available on this page");
    }
    return events;
  };
  const event = freeze({
    // The names of the drag-and-drop events the host sends when files are dropped on the window.
    DRAG_ENTER: "velmora://drag-enter",
    DRAG_OVER: "velmora://drag-over",
    DRAG_DROP: "velmora://drag-drop",
    DRAG_LEAVE: "velmora://drag-leave",
    // Resolves with a function that stops the listening (and returns a promise of its own).
    listen: async (name, handler) => listeners().listen(name, handler),
    // Like listen, for the first event only.
    once: async (name, handler) => {
      let unlisten = null;
      let done = false;
      unlisten = await listeners().listen(name, (received) => {
        if (done) {
          return;
        }
        done = true;
        if (unlisten) {
          unlisten();
        }
        handler(received);
      });
      if (done) {
        unlisten();
      }
      return unlisten;
    },
    emit: (name, payload = null) => eventCommand("emit", { event: name, payload }),
    emitTo: (target, name, payload = null) => eventCommand("emit_to", { target, event: name, payload }),
  });

  // --- window -------------------------------------------------------------------------------------
  const windowCommand = module("window");
  // Queries of one window: the calling window, or the one whose label is given.
  const query = (command) => (label) => windowCommand(command, label === undefined ? {} : { label });
  const currentWindow = freeze({
    scaleFactor: query("scale_factor"),
    innerPosition: query("inner_position"),
    outerPosition: query("outer_position"),
    innerSize: query("inner_size"),
    outerSize: query("outer_size"),
    isFullscreen: query("is_fullscreen"),
    isMinimized: query("is_minimized"),
    isMaximized: query("is_maximized"),
    isFocused: query("is_focused"),
    isDecorated: query("is_decorated"),
    isResizable: query("is_resizable"),
    isMaximizable: query("is_maximizable"),
    isMinimizable: query("is_minimizable"),
    isClosable: query("is_closable"),
    isVisible: query("is_visible"),
    title: query("title"),
    theme: query("theme"),
    currentMonitor: query("current_monitor"),
    toggleMaximize: query("internal_toggle_maximize"),
    primaryMonitor: () => windowCommand("primary_monitor"),
    availableMonitors: () => windowCommand("available_monitors"),
    monitorFromPoint: (x, y) => windowCommand("monitor_from_point", { x, y }),
    cursorPosition: () => windowCommand("cursor_position"),
    // Files dropped on the window: `handler` receives {type: "enter" | "over" | "drop" | "leave",
    // paths, position}. Resolves with one function that stops all four listeners.
    onDragDropEvent: async (handler) => {
      const kinds = { [event.DRAG_ENTER]: "enter", [event.DRAG_OVER]: "over", [event.DRAG_DROP]: "drop",
        [event.DRAG_LEAVE]: "leave" };
      const stops = await Promise.all(Object.keys(kinds).map((name) =>
        event.listen(name, (received) => handler({ type: kinds[name], ...(received.payload || {}) }))));
      return () => Promise.all(stops.map((stop) => stop()));
    },
  });

  Object.defineProperty(window, "__VELMORA__", {
    value: freeze({ core, greet, app, path, image, resources, shell, event, window: currentWindow }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();

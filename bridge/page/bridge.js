// The bridge object: carries a page's command calls to the host and settles their promises.
//
// The window shell runs this at the start of every top-level document, before any script of the
// page, with the placeholder below replaced by a JSON object: the call endpoint, the caller's
// window and web-view labels, and the run's invoke key. The key stays inside this closure; no
// property of any object a page can reach holds it.
(() => {
  "use strict";

  const config = __VELMORA_BRIDGE_CONFIG__;
  const invokeKey = config.invokeKey;
  const endpoint = config.endpoint;

  // Page scripts run after this one and may replace globals; keep what the bridge relies on.
  const transport = typeof window.fetch === "function" ? window.fetch.bind(window) : null;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const isView = ArrayBuffer.isView;
  // Tags, not instanceof: values made in another frame of the page have other constructors.
  const typeTag = Function.prototype.call.bind(Object.prototype.toString);
  const isArray = Array.isArray;
  const fromEntries = Object.fromEntries;
  const encodeComponent = encodeURIComponent;
  const setTimer = window.setInterval.bind(window);
  const clearTimer = window.clearInterval.bind(window);
  const randomValues = window.crypto.getRandomValues.bind(window.crypto);
  const MapType = Map;
  const Uint8ArrayType = Uint8Array;

  // Reply identifiers of the functions that settle each pending promise.
  const settlers = new MapType();

  function newReplyId() {
    const id = new Uint32Array(1);
    do {
      randomValues(id);
    } while (id[0] === 0 || settlers.has(id[0]));
    return id[0];
  }

  // Settling one side of a call removes both, so a call settles at most once.
  function register(resolve, reject) {
    const callback = newReplyId();
    settlers.set(callback, resolve);
    const error = newReplyId();
    settlers.set(error, reject);
    return { callback, error };
  }

  function settle(id, other, value) {
    const settler = settlers.get(id);
    settlers.delete(id);
    settlers.delete(other);
    if (settler) {
      settler(value);
    }
  }

  // Maps become plain objects, and header lists the record they stand for.
  function jsonReplacer(_key, value) {
    const tag = typeTag(value);
    if (tag === "[object Map]" || tag === "[object Headers]") {
      return fromEntries(value);
    }
    return value;
  }

  // An ArrayBuffer, a typed-array view or an Array travels as raw bytes; anything else as JSON.
  function encodeArguments(args) {
    if (typeTag(args) === "[object ArrayBuffer]") {
      return { type: "application/octet-stream", body: args };
    }
    if (isView(args)) {
      return {
        type: "application/octet-stream",
        body: new Uint8ArrayType(args.buffer, args.byteOffset, args.byteLength),
      };
    }
    if (isArray(args)) {
      return { type: "application/octet-stream", body: new Uint8ArrayType(args) };
    }
    // Values JSON cannot hold (a function, a symbol) travel as null, as they would inside a record.
    const text = stringify(args, jsonReplacer);
    return { type: "application/json", body: text === undefined ? "null" : text };
  }

  async function readReply(response) {
    const type = response.headers.get("Content-Type") || "";
    if (type.startsWith("application/octet-stream")) {
      return response.arrayBuffer();
    }
    return parse(await response.text());
  }

  // 200 answers with the success value and 400 with the failure value; 204 means the host
  // dropped the call, whose promise then never settles.
  function post(call) {
    let request;
    try {
      const encoded = encodeArguments(call.args);
      // Both records hold the key, and the engine reads members they lack (signal, mode, ...):
      // with no prototype, no getter or setter a page puts on Object.prototype ever sees them.
      const headers = {
        __proto__: null,
        "Content-Type": encoded.type,
        "Velmora-Invoke-Key": invokeKey,
        "Velmora-Callback": String(call.ids.callback),
        "Velmora-Error": String(call.ids.error),
      };
      if (call.options !== undefined) {
        headers["Velmora-Options"] = encodeComponent(stringify(call.options, jsonReplacer));
      }
      request = transport(`${endpoint}/${encodeComponent(call.cmd)}`, {
        __proto__: null,
        method: "POST",
        headers,
        body: encoded.body,
        // The host learns the calling page from the engine: the full address, not just its origin.
        referrerPolicy: "unsafe-url",
        credentials: "omit",
        cache: "no-store",
      });
    } catch (failure) {
      settle(call.ids.error, call.ids.callback, String(failure && failure.message));
      return;
    }
    request
      .then(async (response) => {
        if (response.status === 204) {
          settlers.delete(call.ids.callback);
          settlers.delete(call.ids.error);
          return;
        }
        const value = await readReply(response);
        if (response.status === 200) {
          settle(call.ids.callback, call.ids.error, value);
        } else {
          settle(call.ids.error, call.ids.callback, value);
        }
      })
      .catch((failure) => {
        settle(call.ids.error, call.ids.callback, String(failure && failure.message));
      });
  }

  // Calls made before the transport is ready wait here, in call order.
  const heldBack = [];
  let readinessTimer = null;

  function transportReady() {
    return transport !== null;
  }

  function sendHeldBack() {
    if (!transportReady()) {
      return;
    }
    clearTimer(readinessTimer);
    readinessTimer = null;
    while (heldBack.length > 0) {
      post(heldBack.shift());
    }
  }

  function send(call) {
    if (transportReady() && heldBack.length === 0) {
      post(call);
      return;
    }
    heldBack.push(call);
    if (readinessTimer === null) {
      readinessTimer = setTimer(sendHeldBack, 50);
    }
  }

  function invoke(cmd, args = {}, options = undefined) {
    return new Promise((resolve, reject) => {
      send({ cmd: String(cmd), args, options, ids: register(resolve, reject) });
    });
  }

  const bridge = {
    invoke,
    metadata: {
      currentWindow: { label: config.windowLabel },
      currentWebview: { windowLabel: config.windowLabel, label: config.webviewLabel },
    },
  };
  Object.defineProperty(bridge, "invoke", { writable: false, configurable: false });
  Object.defineProperty(window, "__VELMORA_INTERNALS__", {
    value: bridge,
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();

// The bridge object: carries a page's command calls to the host and settles their promises.
//
// This file is one function expression. The window shell replaces the placeholder below with a
// JSON object (the caller's window and web-view labels, the run's invoke key), evaluates the
// expression in every document before any script of the page, and calls the function with its
// transport. The key and the transport stay inside this closure; no property of any object a page
// can reach holds either.
//
// The transport is the one piece a backend supplies:
//   transport.ready()  whether calls can go now; until then they are held back, in call order;
//   transport.post(key, cmd, callback, error, options, payload, onReply)  sends one call: the
//     key, the command name exactly, the two reply identifiers, the options as JSON text or null,
//     the arguments as JSON text (a string) or raw bytes (a Uint8Array), and a function the
//     transport calls at most once with (kind, body): 0 resolves with the JSON text `body`,
//     1 rejects with the JSON text `body`, 2 resolves with the ArrayBuffer `body`, and -1 tells
//     that the host dropped the call, which then never settles.
(function velmoraBridge(transport) {
  "use strict";

  const config = __VELMORA_BRIDGE_CONFIG__;
  const invokeKey = config.invokeKey;

  // Page scripts run after this one and may replace globals; keep what the bridge relies on.
  const ready = transport.ready.bind(transport);
  const send = transport.post.bind(transport);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const isView = ArrayBuffer.isView;
  // Tags, not instanceof: values made in another frame of the page have other constructors.
  const typeTag = Function.prototype.call.bind(Object.prototype.toString);
  const isArray = Array.isArray;
  const fromEntries = Object.fromEntries;
  const setTimer = window.setInterval.bind(window);
  const clearTimer = window.clearInterval.bind(window);
  const randomValues = window.crypto.getRandomValues.bind(window.crypto);
  const MapType = Map;
  const Uint8ArrayType = Uint8Array;
  const Uint32ArrayType = Uint32Array;
  const StringType = String;
  // A page's strings may hold lone surrogates, which no UTF-8 text can carry: the name goes as
  // TextEncoder would encode it, each one read as U+FFFD. (The host reads the arguments' and the
  // options' JSON text alike.)
  const toWellFormed = String.prototype.toWellFormed;
  const wellFormed = toWellFormed ? Function.prototype.call.bind(toWellFormed) : (text) => text;

  const RESOLVED_JSON = 0;
  const REJECTED_JSON = 1;
  const RESOLVED_BYTES = 2;

  // Reply identifiers of the functions that settle each pending promise.
  const settlers = new MapType();

  function newReplyId() {
    const id = new Uint32ArrayType(1);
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

  function forget(ids) {
    settlers.delete(ids.callback);
    settlers.delete(ids.error);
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
      return new Uint8ArrayType(args);
    }
    if (isView(args)) {
      return new Uint8ArrayType(args.buffer, args.byteOffset, args.byteLength);
    }
    if (isArray(args)) {
      return new Uint8ArrayType(args);
    }
    // Values JSON cannot hold (a function, a symbol) travel as null, as they would inside a record.
    const text = stringify(args, jsonReplacer);
    return text === undefined ? "null" : text;
  }

  function onReply(ids) {
    return (kind, body) => {
      try {
        if (kind === RESOLVED_JSON) {
          settle(ids.callback, ids.error, parse(body));
        } else if (kind === REJECTED_JSON) {
          settle(ids.error, ids.callback, parse(body));
        } else if (kind === RESOLVED_BYTES) {
          settle(ids.callback, ids.error, body);
        } else {
          forget(ids);
        }
      } catch (failure) {
        settle(ids.error, ids.callback, StringType(failure && failure.message));
      }
    };
  }

  function post(call) {
    try {
      const payload = encodeArguments(call.args);
      const options = call.options === undefined ? null : stringify(call.options, jsonReplacer);
      send(invokeKey, call.cmd, call.ids.callback, call.ids.error, options === undefined ? null : options,
           payload, onReply(call.ids));
    } catch (failure) {
      settle(call.ids.error, call.ids.callback, StringType(failure && failure.message));
    }
  }

  // Calls made before the transport is ready wait here, in call order.
  const heldBack = [];
  let readinessTimer = null;

  function sendHeldBack() {
    if (!ready()) {
      return;
    }
    clearTimer(readinessTimer);
    readinessTimer = null;
    while (heldBack.length > 0) {
      post(heldBack.shift());
    }
  }

  function enqueue(call) {
    if (heldBack.length === 0 && ready()) {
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
      enqueue({ cmd: wellFormed(StringType(cmd)), args, options, ids: register(resolve, reject) });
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
})

// The bridge's transport on Windows. A call goes to the host as one web message, whose sender the
// engine reports itself; the settlement comes back as one web message to this document. The
// bridge function expression is put in place of the placeholder below and called with the
// transport.
(() => {
  "use strict";

  const webview = window.chrome && window.chrome.webview;
  if (!webview) {
    return;
  }
  // Page scripts run after this one and may replace globals; keep what the transport relies on.
  const postMessage = webview.postMessage.bind(webview);
  const stringify = JSON.stringify;
  const bytesOf = Array.from;
  const isArray = Array.isArray;
  const Uint8ArrayType = Uint8Array;
  const NumberType = Number;
  const pending = new Map();

  // {velmoraReply: callback identifier, kind, body}: body is JSON text, or byte values for kind 2.
  webview.addEventListener("message", (event) => {
    const data = event.data;
    if (data === null || typeof data !== "object" || !NumberType.isInteger(data.velmoraReply)) {
      return;
    }
    const onReply = pending.get(data.velmoraReply);
    if (onReply === undefined) {
      return;
    }
    pending.delete(data.velmoraReply);
    const body = data.kind === 2 && isArray(data.body) ? new Uint8ArrayType(data.body).buffer : data.body;
    onReply(data.kind, body);
  });

  const transport = {
    ready: () => true,
    post(key, cmd, callback, error, options, payload, onReply) {
      pending.set(callback, onReply);
      // The host finds the key, then the reply identifiers, at fixed places before parsing.
      const message = { invokeKey: key, callback, error, cmd, options };
      if (typeof payload === "string") {
        message.payload = payload;
      } else {
        message.bytes = bytesOf(payload);
      }
      postMessage(stringify(message));
    },
  };

  (/*__VELMORA_BRIDGE__*/)(transport);
})();

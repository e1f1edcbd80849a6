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
  // Page scripts run after this one and may replace globals and prototypes; keep what the transport
  // relies on, and call prototype methods only through these, so no later patch sees a call.
  const call = Function.prototype.call;
  const uncurry = (method) => call.bind(method);
  const postMessage = webview.postMessage.bind(webview);
  const stringify = JSON.stringify;
  const toBase64 = window.btoa.bind(window);
  const fromBase64 = window.atob.bind(window);
  const fromCharCodes = String.fromCharCode;
  const apply = Function.prototype.apply;
  const charCodeAt = uncurry(String.prototype.charCodeAt);
  const subarray = uncurry(Uint8Array.prototype.subarray);
  const Uint8ArrayType = Uint8Array;
  const isInteger = Number.isInteger;
  const pending = new Map();
  const pendingGet = uncurry(Map.prototype.get);
  const pendingSet = uncurry(Map.prototype.set);
  const pendingDelete = uncurry(Map.prototype.delete);

  // Raw bytes cross the message channel, which carries text only, as base64: four characters for
  // three bytes, where a list of numbers took up to four a byte and a parsed array far more.
  const CHUNK = 0x8000;  // characters a call of fromCharCode may take at once
  function encodeBytes(bytes) {
    let binary = "";
    for (let at = 0; at < bytes.length; at += CHUNK) {
      binary += apply.call(fromCharCodes, null, subarray(bytes, at, at + CHUNK));
    }
    return toBase64(binary);
  }
  function decodeBytes(text) {
    const binary = fromBase64(text);
    const bytes = new Uint8ArrayType(binary.length);
    for (let i = 0; i < binary.length; i += 1) {
      bytes[i] = charCodeAt(binary, i);
    }
    return bytes.buffer;
  }

  // {velmoraReply: callback identifier, kind, body}: body is JSON text, or base64 bytes for kind 2.
  webview.addEventListener("message", (event) => {
    const data = event.data;
    if (data === null || typeof data !== "object" || !isInteger(data.velmoraReply)) {
      return;
    }
    const onReply = pendingGet(pending, data.velmoraReply);
    if (onReply === undefined) {
      return;
    }
    pendingDelete(pending, data.velmoraReply);
    if (data.kind === 2) {
      let bytes;
      try {
        bytes = decodeBytes(data.body);
      } catch (failure) {
        onReply(1, stringify(`unreadable reply: ${failure && failure.message}`));
        return;
      }
      onReply(2, bytes);
      return;
    }
    onReply(data.kind, data.body);
  });

  const transport = {
    ready: () => true,
    post(key, cmd, callback, error, options, payload, onReply) {
      pendingSet(pending, callback, onReply);
      // The message is written out as text from primitive values alone: an object holding the key
      // would meet the page's setters and toJSON on Object.prototype on its way to the host. The
      // host finds the key, then the reply identifiers, at fixed places before parsing.
      const optionsText = typeof options === "string" ? stringify(options) : "null";
      const argumentsText = typeof payload === "string"
        ? `"payload":${stringify(payload)}`
        : `"bytes":${stringify(encodeBytes(payload))}`;
      postMessage(`{"invokeKey":${stringify(key)},"callback":${stringify(callback)},"error":${stringify(error)},` +
        `"cmd":${stringify(cmd)},"options":${optionsText},${argumentsText}}`);
    },
  };

  (/*__VELMORA_BRIDGE__*/)(transport);
})();

// The stream keeper's transport on Windows: each report goes to the host as one keyed web message,
// and the host's answer, sent when its clock says so, comes back as one web message that settles
// the promise send(message) returned.
(function () {
  "use strict";
  const webview = window.chrome && window.chrome.webview;
  if (!webview) return null;
  // Page scripts run after this one and may replace globals and prototypes: the transport uses
  // only what it took here.
  const post = webview.postMessage.bind(webview);
  const listen = webview.addEventListener.bind(webview);
  const stringify = JSON.stringify;
  const isInteger = Number.isInteger;
  const keys = Object.keys;
  const PromiseType = Promise;
  const pending = new Map();
  const call = Function.prototype.call;
  const pendingGet = call.bind(Map.prototype.get);
  const pendingSet = call.bind(Map.prototype.set);
  const pendingDelete = call.bind(Map.prototype.delete);
  const pendingSize = call.bind(Object.getOwnPropertyDescriptor(Map.prototype, "size").get);
  // The host reads no report without the run's key, put in place here by the host.
  const KEY = "/*__VELMORA_KEY__*/";
  // A keeper holds a wait and a stall check at a time; a page that fills this is not the keeper.
  const MOST_PENDING = 64;
  // Numbers start where this document draws them: after a reload or a retry to the same address
  // the host may still answer the document before, and its answer must settle nothing here.
  let nextReply = 1 + Math.floor(Math.random() * 2 ** 40);

  // {velmoraKeeperReply: the report's number, ok}: the host answered, or refused the report.
  listen("message", function (event) {
    const data = event.data;
    if (data === null || typeof data !== "object" || !isInteger(data.velmoraKeeperReply)) return;
    const settle = pendingGet(pending, data.velmoraKeeperReply);
    if (settle === undefined) return;
    pendingDelete(pending, data.velmoraKeeperReply);
    settle(data.ok === true);
  });

  // The report is written out as text from its primitive values alone: an object holding the key
  // would meet the page's setters and toJSON on Object.prototype on its way to the host. The
  // keeper's reports are flat objects of strings and numbers; anything else in one is left out.
  function text(reply, message) {
    let out = `{"velmoraKeeperKey":"${KEY}","reply":${reply}`;
    const names = keys(message);
    for (let at = 0; at < names.length; at += 1) {
      const value = message[names[at]];
      if (names[at] === "reply" || names[at] === "velmoraKeeperKey") continue;
      if (typeof value === "string" || typeof value === "number") {
        out += `,${stringify(names[at])}:${stringify(value)}`;
      }
    }
    return out + "}";
  }

  return function send(message) {
    return new PromiseType(function (resolve, reject) {
      if (pendingSize(pending) >= MOST_PENDING) {
        reject(new Error("too many reports waiting"));
        return;
      }
      const reply = nextReply++;
      pendingSet(pending, reply, function (ok) {
        if (ok) resolve(true);
        else reject(new Error("the host refused the report"));
      });
      post(text(reply, message));
    });
  };
})()

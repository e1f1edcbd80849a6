// The stream keeper's transport on WebKitGTK: the post function the web process extension left on
// this document's global object, taken away before any of the page's scripts runs. Each report goes
// to the host as one short JSON text; the host's answer, sent when its clock says so, settles the
// promise send(message) returned.
(function () {
  "use strict";
  const NAME = "velmoraKeeperPost";
  const post = window[NAME];
  if (typeof post !== "function") return null;
  delete window[NAME];
  const stringify = JSON.stringify;
  const keys = Object.keys;
  const PromiseType = Promise;

  // Written out from the report's primitive values alone, so that the page's setters and toJSON
  // never run here. The keeper's reports are flat objects of strings and numbers.
  function text(message) {
    let out = "{";
    const names = keys(message);
    for (let at = 0; at < names.length; at += 1) {
      const value = message[names[at]];
      if (typeof value === "string" || typeof value === "number") {
        out += `${out === "{" ? "" : ","}${stringify(names[at])}:${stringify(value)}`;
      }
    }
    return out + "}";
  }

  return function send(message) {
    return new PromiseType(function (resolve, reject) {
      post(text(message), function (ok) {
        if (ok === true) resolve(true);
        else reject(new Error("the host refused the report"));
      });
    });
  };
})()

// The stream keeper's transport on WebKitGTK: a script message handler whose reply, sent by the
// host when its clock says so, settles the promise that postMessage returns.
(function () {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.velmoraStreamKeeper;
  if (!handler) return null;
  const post = handler.postMessage;
  return function send(message) {
    return Reflect.apply(post, handler, [message]);
  };
})()

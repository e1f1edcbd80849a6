// Files dragged onto the window from other programs. The engine tells only page scripts where such
// a drag is, and hands the dropped files themselves only to a script, whose host alone can read
// their paths; so this script reports the drag to the host and passes the files on at the drop.
// The page hears of it as the host's drag-and-drop events, as on every platform, and never gets
// the browser's own drag events for files (nor opens a dropped file in place of itself).
(() => {
  "use strict";

  const webview = window.chrome && window.chrome.webview;
  if (!webview || typeof webview.postMessageWithAdditionalObjects !== "function") {
    return;
  }
  // Page scripts run after this one and may replace globals; keep what the reports rely on.
  const post = webview.postMessage.bind(webview);
  const postWithFiles = webview.postMessageWithAdditionalObjects.bind(webview);
  const call = Function.prototype.call.bind(Function.prototype.call);
  const getter = (object, name) => Object.getOwnPropertyDescriptor(object, name).get;
  const includes = Function.prototype.call.bind(Array.prototype.includes);
  const round = Math.round;
  // Only the engine's own drag events count: a page can dispatch a drop of its own, with a File
  // from an <input type=file> in a DataTransfer it built, whose path the host would then tell it.
  // isTrusted is unforgeable on each event, and the getters below are taken before any page
  // script runs, so a page that replaces them later changes nothing here.
  const isTrusted = getter(new Event("velmora"), "isTrusted");
  const dataTransferOf = getter(DragEvent.prototype, "dataTransfer");
  const typesOf = getter(DataTransfer.prototype, "types");
  const filesOf = getter(DataTransfer.prototype, "files");
  const clientXOf = getter(MouseEvent.prototype, "clientX");
  const clientYOf = getter(MouseEvent.prototype, "clientY");
  // The run's key, put in place by the host, which acts on no report without it. Reports are text
  // made of primitive values alone: an object would meet the page's toJSON on its way.
  const KEY = "/*__VELMORA_KEY__*/";
  function report(kind, at) {
    const where = at ? `,"position":{"x":${at.x},"y":${at.y}}` : "";
    return `{"velmoraDragKey":"${KEY}","velmoraDrag":"${kind}"${where}}`;
  }

  function carriesFiles(event) {
    const transfer = call(dataTransferOf, event);
    return !!transfer && includes(call(typesOf, transfer), "Files");
  }
  // Physical pixels from the web view's top-left corner, as the host's events give positions.
  function position(event) {
    const ratio = window.devicePixelRatio || 1;
    return { x: round(call(clientXOf, event) * ratio), y: round(call(clientYOf, event) * ratio) };
  }
  function take(event) {
    event.preventDefault();
    event.stopImmediatePropagation();
  }

  // dragenter and dragleave come for every element the pointer crosses: the drag is over the page
  // from the first enter until as many leaves.
  let depth = 0;
  const listen = (type, handle) =>
    window.addEventListener(type, (event) => {
      if (!call(isTrusted, event) || !carriesFiles(event)) return;
      take(event);
      handle(event);
    }, true);

  listen("dragenter", (event) => {
    if (depth++ === 0) post(report("enter", position(event)));
  });
  listen("dragover", (event) => {
    call(dataTransferOf, event).dropEffect = "copy";
    post(report("over", position(event)));
  });
  listen("dragleave", () => {
    if (depth > 0 && --depth === 0) post(report("leave"));
  });
  listen("drop", (event) => {
    depth = 0;
    postWithFiles(report("drop", position(event)), call(filesOf, call(dataTransferOf, event)));
  });
})();

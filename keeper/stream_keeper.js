// The stream keeper: brings back a station's stream that dropped while nobody paused it.
//
// The host calls this function in each document of the station's site with the station's origin
// and its transport: send(message) returns a promise that the host settles when the time has come.
// The host's clock decides every delay (a drop's next try, a stall check): the engine throttles a
// hidden page's timers, and a minimized window is the usual state of a program that plays music.
// The page turns the keeper off with <meta name="velmora-stream-keeper" content="off">.
(function (stationOrigin, send) {
  "use strict";
  if (typeof send !== "function" || window.location.origin !== stationOrigin) return;

  // Taken before any of the page's scripts runs, so that the page's own versions never run here.
  const apply = Reflect.apply;
  const media = HTMLMediaElement.prototype;
  const nativePlay = media.play;
  const nativeLoad = media.load;
  const nativePause = media.pause;
  const srcProperty = Object.getOwnPropertyDescriptor(media, "src");
  const getter = (name) => Object.getOwnPropertyDescriptor(media, name).get;
  const read = {
    paused: getter("paused"),
    ended: getter("ended"),
    error: getter("error"),
    duration: getter("duration"),
    currentTime: Object.getOwnPropertyDescriptor(media, "currentTime").get,
    currentSrc: getter("currentSrc"),
    readyState: getter("readyState"),
    networkState: getter("networkState"),
  };
  const hasAttribute = Element.prototype.hasAttribute;
  const querySelector = Document.prototype.querySelector;
  const addListener = EventTarget.prototype.addEventListener;
  const now = performance.now.bind(performance);
  const URLClass = URL;

  const OFF_SWITCH = 'meta[name="velmora-stream-keeper" i][content="off" i]';
  // A page decides how many players it makes; the keeper remembers a bounded number of them.
  const MAX_DROPPED = 16;
  const MAX_GOING = 64;
  const MAX_KEPT = MAX_GOING + MAX_DROPPED;
  // The values of HTMLMediaElement.readyState and networkState, as the HTML standard numbers them.
  const HAVE_FUTURE_DATA = 3;
  const NETWORK_LOADING = 2;
  const NETWORK_NO_SOURCE = 3;

  const records = new WeakMap();  // element -> its record, for every element the keeper watches
  const going = new Set();        // records playing or asked to play: what the stall checks look at
  const dropped = new Set();      // records waiting for a try
  // Records whose element the keeper must keep alive: playing, or to be judged or recovered. A
  // player the page never kept a reference to (new Audio(url).play()) is otherwise garbage once
  // it no longer plays, and a dropped one would never come back.
  const kept = new Set();
  let waiting = false;            // a "wait" is with the host
  let checking = false;           // a "stall-check" is with the host
  let ownCall = false;            // true while the keeper itself loads or plays an element

  function switchedOff() {
    return document !== null && apply(querySelector, document, [OFF_SWITCH]) !== null;
  }

  function sourceOf(element) {
    return apply(read.currentSrc, element, []) || "";
  }

  function hostOf(address) {
    try {
      return new URLClass(address).host;
    } catch (_) {
      return "";
    }
  }

  // A record's state:
  //   "idle"     not playing, and nothing to do for it (never played, finished, the page's own);
  //   "playing"  playing;
  //   "starting" asked to play again after a pause, not playing yet;
  //   "pausing"  paused by nobody the keeper knows, with nothing yet that says whether the
  //              listener paused it or its stream failed (see the "pause" listener);
  //   "paused"   paused by the listener or by the page: left alone until it plays again;
  //   "dropped"  its stream failed while nobody paused it: waiting for a try.
  function isGoing(state) {
    return state === "playing" || state === "starting";
  }

  function setState(record, state) {
    record.state = state;
    if (state === "idle" || state === "paused") {
      kept.delete(record);
    } else if (kept.size < MAX_KEPT) {
      kept.add(record);
    }
    if (!isGoing(state)) {
      going.delete(record);
    } else if (going.size < MAX_GOING) {
      going.add(record);
      checkProgress();
    }
  }

  function tell(message) {
    send(message).catch(function () {});
  }

  // -- drops and recoveries -----------------------------------------------------------------------

  function drop(record, reason) {
    const source = sourceOf(record.element);
    // A MediaSource player feeds its element itself, and a page that reconnects its player
    // brings it back itself: only the page can, or does.
    if (source === "" || source.startsWith("blob:") || record.pageReconnects || dropped.size >= MAX_DROPPED ||
        switchedOff()) {
      setState(record, "idle");
      return;
    }
    setState(record, "dropped");
    record.reason = reason;
    record.droppedAt = now();
    record.source = source;
    dropped.add(record);
    tell({ kind: "dropped", reason: reason, host: hostOf(source) });
    waitForTry();
  }

  function recovered(record) {
    dropped.delete(record);
    record.justRecovered = true;
    tell({ kind: "recovered", reason: record.reason, host: hostOf(record.source),
           seconds: (now() - record.droppedAt) / 1000 });
  }

  function waitForTry() {
    if (waiting || dropped.size === 0) return;
    waiting = true;
    send({ kind: "wait" }).then(tryAgain, function () { waiting = false; });
  }

  function tryAgain() {
    waiting = false;
    if (switchedOff()) {
      for (const record of dropped) setState(record, "idle");
      dropped.clear();
      return;
    }
    for (const record of dropped) {
      reload(record);
    }
    waitForTry();
  }

  // Loading the element's source again replaces its connection: one element, one stream.
  function reload(record) {
    const element = record.element;
    ownCall = true;
    try {
      if (apply(hasAttribute, element, ["src"])) {
        apply(srcProperty.set, element, [record.source]);
      } else {
        apply(nativeLoad, element, []);
      }
      const started = apply(nativePlay, element, []);
      if (started && typeof started.catch === "function") started.catch(function () {});
    } catch (_) {
      // The next try comes with the host's next answer.
    } finally {
      ownCall = false;
    }
  }

  // -- stalls: progress judged by the host's clock --------------------------------------------------

  function checkProgress() {
    if (checking || going.size === 0) return;
    checking = true;
    const seen = [];
    for (const record of going) {
      seen.push([record, apply(read.currentTime, record.element, []), record.justRecovered]);
    }
    send({ kind: "stall-check" }).then(function () {
      checking = false;
      for (const [record, time, recoveredBefore] of seen) {
        const element = record.element;
        if (apply(read.currentTime, element, []) !== time) {
          // Played on since it came back: a later load is no longer part of that recovery.
          if (recoveredBefore) record.justRecovered = false;
        } else if (isGoing(record.state) && !apply(read.paused, element, [])) {
          drop(record, "stalled");
        }
      }
      checkProgress();
    }, function () { checking = false; });
  }

  // -- what the elements and the page do ------------------------------------------------------------

  // What the element's own state says about its stream: "error" or "ended" for a live stream
  // that failed or ended, "finished" for a stream of finite length that ended, "" for none.
  function failureOf(record) {
    const element = record.element;
    if (apply(read.error, element, []) !== null) return "error";
    if (apply(read.ended, element, [])) return record.live ? "ended" : "finished";
    if (apply(read.networkState, element, []) === NETWORK_NO_SOURCE) return "error";
    return "";
  }

  // The element has its stream at hand: data enough to go on. (A live stream plays on less in
  // WebKitGTK, so only a paused element's data says this.)
  function hasStream(element) {
    return apply(read.readyState, element, []) >= HAVE_FUTURE_DATA;
  }

  // A stream that failed or ended: a drop when nobody paused it, nothing when somebody did.
  function failed(record, reason) {
    if (!isGoing(record.state) && record.state !== "pausing") return;
    if (reason === "finished") setState(record, "idle");
    else drop(record, reason);
  }

  function watch(element) {
    if (!(element instanceof HTMLMediaElement) || records.has(element)) return records.get(element);
    const record = { element: element, state: "idle", live: false, pageWillPause: false, pausedByPage: false,
                     last: "", reason: "", droppedAt: 0, source: "", justRecovered: false,
                     pageReconnects: false };
    records.set(element, record);
    // Only the engine's own events count: a page's synthetic "pause" or "error" says nothing.
    const on = function (name, handler) {
      apply(addListener, element, [name, function (event) {
        if (event.isTrusted !== true) return;
        handler();
        record.last = name;
      }]);
    };
    // A live stream is one whose length was unknown while it played; the engine learns a length
    // as the stream ends (it may read 0 for a moment before), so that length does not count.
    const seeLength = function () {
      if (apply(read.duration, element, []) === Infinity) record.live = true;
    };
    on("loadstart", function () { record.live = false; });
    on("durationchange", seeLength);
    on("playing", function () {
      seeLength();
      // The engine may play out what it still holds of a source that failed: until the element
      // loads again (which clears its error), a dropped stream has not come back.
      if (record.state === "dropped" && apply(read.error, element, []) !== null) return;
      if (record.state === "dropped") recovered(record);
      setState(record, "playing");
    });
    on("play", function () {
      record.pageWillPause = false;
      record.pausedByPage = false;
      if (record.state !== "paused" && record.state !== "pausing") return;
      // Played again after a pause: a source that failed while it was paused is a drop now.
      if (apply(read.error, element, []) !== null) drop(record, "error");
      else setState(record, "starting");
    });
    // A pause is judged by its cause, never by its timing. The page's own pause() is known (the
    // keeper wraps it); the listener's pause through the page's controls or the desktop's media
    // controls and the engine's pause of a failed or ended stream reach the page the same way, so
    // the element's state tells them apart: a failure shows on it now, or in the event that comes
    // next (an "error" or "ended" before the element shows it still has its stream).
    on("pause", function () {
      if (record.state === "dropped" || record.state === "idle") return;
      record.pausedByPage = record.pageWillPause;
      record.pageWillPause = false;
      if (record.pausedByPage) {
        setState(record, "paused");
        return;
      }
      const reason = failureOf(record);
      if (reason !== "") {
        failed(record, reason);
      } else if (hasStream(element)) {
        setState(record, "paused");
      } else if (record.state === "starting" &&
                 apply(read.networkState, element, []) !== NETWORK_LOADING) {
        // Asked to play, it paused before it ever played, with no data and no connection: the
        // engine gave up its source (it may do so without an "error" event).
        drop(record, "error");
      } else {
        setState(record, "pausing");
      }
    });
    // The paused element still has its stream: the listener paused it.
    for (const name of ["canplay", "canplaythrough", "progress"]) {
      on(name, function () {
        if (record.state === "pausing" && hasStream(element)) setState(record, "paused");
      });
    }
    on("error", function () { failed(record, "error"); });
    on("ended", function () {
      // The engine pauses an ended stream just before "ended", in the same task; whether "ended"
      // already read true in that "pause" depends on when the engine learnt the stream's length.
      // So a pause the listener seemed to make, with nothing between but the new length (in
      // either order), was the end's.
      const endsPause = record.last === "pause" || record.last === "durationchange";
      if (record.state === "paused" && endsPause && !record.pausedByPage) {
        setState(record, "pausing");
      }
      failed(record, record.live ? "ended" : "finished");
    });
    return record;
  }

  // The page acts on an element itself: whatever the keeper held for it, or for an element that
  // played the same stream, is the page's business now. A page that loads an element again while
  // the keeper brings it back, or before it has played on since, has reconnect logic of its own:
  // the keeper's tries would only feed that logic more failures, so its drops are the page's.
  function pageActs(element, loads) {
    if (ownCall) return;
    const record = watch(element);
    if (record !== undefined && loads && (record.state === "dropped" || record.justRecovered)) {
      record.pageReconnects = true;
    }
    const source = sourceOf(element);
    for (const held of dropped) {
      if (held === record || (source !== "" && held.source === source)) {
        dropped.delete(held);
        setState(held, "idle");
      }
    }
  }

  // Players that are never put in the document (new Audio(url).play()) are found through play().
  media.play = function play() {
    pageActs(this, false);
    return apply(nativePlay, this, arguments);
  };
  // The page's own pause: the "pause" that follows is the page's, not the engine's.
  // A dropped element the page pauses is the page's to bring back.
  media.pause = function pause() {
    const record = watch(this);
    if (record !== undefined && record.state === "dropped") {
      dropped.delete(record);
      record.pausedByPage = true;
      setState(record, "paused");
    } else if (record !== undefined && !apply(read.paused, this, [])) {
      record.pageWillPause = true;
    }
    return apply(nativePause, this, arguments);
  };
  media.load = function load() {
    pageActs(this, true);
    return apply(nativeLoad, this, arguments);
  };
  Object.defineProperty(media, "src", {
    configurable: true,
    enumerable: srcProperty.enumerable,
    get: srcProperty.get,
    set: function (value) {
      pageActs(this, true);
      apply(srcProperty.set, this, [value]);
    },
  });
  // Elements in the document that play by themselves (autoplay) are found as their events pass.
  for (const name of ["play", "playing"]) {
    apply(addListener, window, [name, function (event) {
      if (event.isTrusted === true) watch(event.target);
    }, true]);
  }
})

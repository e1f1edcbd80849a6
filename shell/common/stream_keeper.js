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
  const srcProperty = Object.getOwnPropertyDescriptor(media, "src");
  const getter = (name) => Object.getOwnPropertyDescriptor(media, name).get;
  const read = {
    paused: getter("paused"),
    ended: getter("ended"),
    error: getter("error"),
    duration: getter("duration"),
    currentTime: Object.getOwnPropertyDescriptor(media, "currentTime").get,
    currentSrc: getter("currentSrc"),
  };
  const hasAttribute = Element.prototype.hasAttribute;
  const querySelector = Document.prototype.querySelector;
  const addListener = EventTarget.prototype.addEventListener;
  const now = performance.now.bind(performance);
  const URLClass = URL;

  const OFF_SWITCH = 'meta[name="velmora-stream-keeper" i][content="off" i]';
  // A page decides how many players it makes; the keeper remembers a bounded number of them.
  const MAX_DROPPED = 16;
  // A pause this close before an error belongs to the failure, not to the listener: the engine
  // may pause a player whose connection broke a good while before it reports the error.
  const FAILURE_PAUSE_MS = 1500;

  const records = new WeakMap();  // element -> its record, for every element the keeper watches
  const going = new Set();        // records playing or asked to play: what the stall checks look at
  const MAX_GOING = 64;
  const dropped = new Set();      // records waiting for a try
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

  // Playing, or asked to play again after a pause.
  function isGoing(state) {
    return state === "playing" || state === "starting";
  }

  function setState(record, state) {
    record.state = state;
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
    // A MediaSource player feeds its element itself: only the page can bring it back.
    if (source === "" || source.startsWith("blob:") || dropped.size >= MAX_DROPPED || switchedOff()) {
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
      seen.push([record, apply(read.currentTime, record.element, [])]);
    }
    send({ kind: "stall-check" }).then(function () {
      checking = false;
      for (const [record, time] of seen) {
        const element = record.element;
        if (isGoing(record.state) && !apply(read.paused, element, []) &&
            apply(read.currentTime, element, []) === time) {
          drop(record, "stalled");
        }
      }
      checkProgress();
    }, function () { checking = false; });
  }

  // -- what the elements and the page do ------------------------------------------------------------

  function watch(element) {
    if (!(element instanceof HTMLMediaElement) || records.has(element)) return records.get(element);
    const record = { element: element, state: "idle", live: false, pausedAt: -Infinity, playAt: -Infinity,
                     reason: "", droppedAt: 0, source: "" };
    records.set(element, record);
    const on = function (name, handler) {
      apply(addListener, element, [name, handler]);
    };
    on("playing", function () {
      record.live = !Number.isFinite(apply(read.duration, element, []));
      if (record.state === "dropped") recovered(record);
      setState(record, "playing");
    });
    // Played again after a pause: a failure before it plays is a drop, as while it played, and
    // so is a source that failed while it was paused.
    on("play", function () {
      if (record.state !== "paused") return;
      record.playAt = now();
      if (apply(read.error, element, []) !== null) drop(record, "error");
      else setState(record, "starting");
    });
    on("pause", function () {
      // An ended stream pauses on its way to "ended", and the keeper's own reload pauses too.
      if (record.state === "dropped" || apply(read.ended, element, [])) return;
      // Asked to play, it paused again before it ever played: its source is gone (the engine
      // pauses such a player without an error event).
      if (record.state === "starting" && now() - record.playAt < FAILURE_PAUSE_MS) {
        drop(record, "error");
        return;
      }
      record.pausedAt = now();
      setState(record, "paused");
    });
    on("error", function () {
      const failingWhilePlaying = isGoing(record.state) ||
          (record.state === "paused" && now() - record.pausedAt < FAILURE_PAUSE_MS);
      if (failingWhilePlaying) drop(record, "error");
    });
    on("ended", function () {
      // The end pauses the player just before "ended"; whether "ended" already read true in that
      // "pause" depends on when the engine learnt the stream's length, so a live stream's pause
      // this close before its end is the end's, not the listener's.
      const endedWhileGoing = isGoing(record.state) ||
          (record.state === "paused" && now() - record.pausedAt < FAILURE_PAUSE_MS);
      if (endedWhileGoing && record.live) drop(record, "ended");
      else if (endedWhileGoing) setState(record, "idle");
    });
    return record;
  }

  // The page acts on an element itself: whatever the keeper held for it, or for an element that
  // played the same stream, is the page's business now.
  function pageActs(element) {
    if (ownCall) return;
    const record = watch(element);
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
    pageActs(this);
    return apply(nativePlay, this, arguments);
  };
  media.load = function load() {
    pageActs(this);
    return apply(nativeLoad, this, arguments);
  };
  Object.defineProperty(media, "src", {
    configurable: true,
    enumerable: srcProperty.enumerable,
    get: srcProperty.get,
    set: function (value) {
      pageActs(this);
      apply(srcProperty.set, this, [value]);
    },
  });
  // Elements in the document that play by themselves (autoplay) are found as their events pass.
  for (const name of ["play", "playing"]) {
    apply(addListener, window, [name, function (event) { watch(event.target); }, true]);
  }
})

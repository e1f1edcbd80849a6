// The stream keeper: brings back a station's stream that dropped while nobody paused it.
//
// The host calls this function in each document of the station's site with the station's origin
// and its transport: send(message) returns a promise that the host settles when the time has come.
// The host's clock decides every delay (a drop's next try, a stall check): the engine throttles a
// hidden page's timers, and a minimized window is the usual state of a program that plays music.
// The page turns the keeper off with <meta name="velmora-stream-keeper" content="off">.
//
// A player fed through MediaSource (a blob: source) cannot be loaded again: as a last resort, once
// its drop has lasted until the station answers again, the keeper reloads the station's document,
// once per drop, and in the new document plays the first player that can play.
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
  const getter = (prototype, name) => Object.getOwnPropertyDescriptor(prototype, name).get;
  const read = {
    paused: getter(media, "paused"),
    ended: getter(media, "ended"),
    error: getter(media, "error"),
    duration: getter(media, "duration"),
    currentTime: getter(media, "currentTime"),
    currentSrc: getter(media, "currentSrc"),
    readyState: getter(media, "readyState"),
    networkState: getter(media, "networkState"),
    eventType: getter(Event.prototype, "type"),
  };
  // The event being dispatched, whoever listens to it (the HTML standard's window.event), and the
  // engine's account of the listener's activation (navigator.userActivation), where it has one.
  const eventProperty = Object.getOwnPropertyDescriptor(window, "event") ||
                        Object.getOwnPropertyDescriptor(Object.getPrototypeOf(window), "event");
  const currentEvent = eventProperty && eventProperty.get;
  const activation = typeof navigator === "object" && navigator !== null ? navigator.userActivation : undefined;
  const isActive = activation !== undefined && typeof UserActivation === "function"
    ? getter(UserActivation.prototype, "isActive") : undefined;
  const hasAttribute = Element.prototype.hasAttribute;
  const querySelector = Document.prototype.querySelector;
  const addListener = EventTarget.prototype.addEventListener;
  const then = Promise.prototype.then;
  const PromiseClass = Promise;
  const setTimer = setTimeout;
  const clearTimer = clearTimeout;
  const fetchResource = typeof fetch === "function" ? fetch : undefined;
  const AbortControllerClass = typeof AbortController === "function" ? AbortController : undefined;
  const abort = AbortControllerClass && AbortControllerClass.prototype.abort;
  const signalOf = AbortControllerClass && getter(AbortControllerClass.prototype, "signal");
  const responseOk = typeof Response === "function" ? getter(Response.prototype, "ok") : undefined;
  const responseType = typeof Response === "function" ? getter(Response.prototype, "type") : undefined;
  const now = performance.now.bind(performance);
  const wallClock = Date.now;
  const reloadDocument = location.reload;
  const documentLocation = location;
  const documentAddress = location.href;
  const storage = (function () {
    try {
      const area = window.sessionStorage;
      return area === null || area === undefined ? undefined : area;
    } catch (_) {
      return undefined;  // a sandboxed document has none
    }
  })();
  const storageMethods = typeof Storage === "function"
    ? { getItem: Storage.prototype.getItem, setItem: Storage.prototype.setItem,
        removeItem: Storage.prototype.removeItem }
    : undefined;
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
  // How long the keeper waits for the host's answer before it takes the answer as lost (a frame's
  // reply may be dropped by the engine) and goes on as if it had come: well beyond the host's
  // longest turn (30 s) and its stall check (4 s). Page timers run late in a hidden page, never early.
  const WAIT_ANSWER_MS = 60000;
  const CHECK_ANSWER_MS = 20000;
  // Beyond this a question to the station about a stream has no answer: a link that went down
  // can leave a connection hanging for minutes.
  const ASK_STATION_MS = 10000;
  // Where the engine gives no account of the listener's activation: how long after the listener's
  // click or key the page's pause() counts as theirs (the HTML standard's transient activation
  // lasts "a few seconds" at most).
  const INPUT_COUNTS_MS = 2000;
  // The host turns a page's own reconnect may skip before the keeper takes its drop back.
  const PAGE_SILENT_TURNS = 3;
  // The listener's own input, which gives the page's script the listener's activation.
  const INPUT_EVENTS = ["keydown", "keyup", "mousedown", "mouseup", "pointerdown", "pointerup", "touchstart",
                        "touchend", "click"];
  // Events whose handlers tidy a failed or ended player up: a pause() there is housekeeping.
  const FAILURE_EVENTS = ["ended", "error"];
  // What the keeper leaves for the document it reloads: when it reloaded, so that it reloads once
  // per drop and plays the player again in the new document. A reload whose player never played
  // again belongs to its drop for this long; a drop after that is a new one.
  const RELOAD_MARK = "velmora-stream-keeper-reload";
  const RELOAD_HOLDS_MS = 10 * 60 * 1000;
  // The events by which a player fed in the new document shows it can play.
  const READY_EVENTS = ["loadeddata", "canplay"];

  // What the keeper holds of an element.
  const State = Object.freeze({
    // Not playing, and nothing to do for it (never played, finished, the page's own).
    IDLE: "idle",
    // Playing.
    PLAYING: "playing",
    // Asked to play again after a pause, not playing yet.
    STARTING: "starting",
    // Paused by nobody the keeper knows, with nothing yet that says whether the listener paused it
    // or its stream failed (see the "pause" listener).
    PAUSING: "pausing",
    // Paused by the listener or by the page: left alone until it plays again.
    PAUSED: "paused",
    // Its stream failed while nobody paused it: the keeper tries it at the host's next turn.
    DROPPED: "dropped",
    // Dropped, and the page reconnects it itself: left to the page until it plays again, unless
    // the page stops trying.
    ASIDE: "aside",
  });

  const records = new WeakMap();  // element -> its record, for every element the keeper watches
  const going = new Set();        // records playing or asked to play: what the stall checks look at
  const dropped = new Set();      // records whose drop has not ended: DROPPED or ASIDE
  // Records whose element the keeper must keep alive: playing, or to be judged or recovered. A
  // player the page never kept a reference to (new Audio(url).play()) is otherwise garbage once
  // it no longer plays, and a dropped one would never come back.
  const kept = new Set();
  let waiting = false;            // a "wait" is with the host
  let checking = false;           // a "stall-check" is with the host
  let ownCall = false;            // true while the keeper itself loads or plays an element
  let lastInput = -Infinity;      // when the listener last pressed a key or a button
  let askingBlocked = false;      // the page's policy forbids the keeper's questions to the station
  let resumePending = false;      // this document is the keeper's reload: its first player plays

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

  function storageCall(name, args) {
    if (storage === undefined || storageMethods === undefined) return null;
    try {
      return apply(storageMethods[name], storage, args);
    } catch (_) {
      return null;  // storage full or refused: the keeper reloads no document it cannot account for
    }
  }

  // When the keeper last reloaded this document for a drop whose player has not played since.
  function reloadedAt() {
    const value = Number(storageCall("getItem", [RELOAD_MARK]));
    return Number.isFinite(value) && value > 0 && wallClock() - value < RELOAD_HOLDS_MS ? value : 0;
  }

  function isGoing(state) {
    return state === State.PLAYING || state === State.STARTING;
  }

  function setState(record, state) {
    record.state = state;
    if (state !== State.DROPPED && state !== State.ASIDE) dropped.delete(record);
    if (state === State.IDLE || state === State.PAUSED) {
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
    try {
      apply(then, send(message), [undefined, function () {}]);
    } catch (_) {
      // The host is gone with the document.
    }
  }

  // Asks the host and settles with its answer, or as if it had answered once `patience` has
  // passed with none: a lost answer must not stop the keeper for good. A refusal (the document is
  // gone, a bound is reached) rejects.
  function ask(message, patience) {
    return new PromiseClass(function (resolve, reject) {
      let settled = false;
      const timer = setTimer(function () {
        if (settled) return;
        settled = true;
        resolve();
      }, patience);
      const settle = function (outcome, value) {
        if (settled) return;
        settled = true;
        clearTimer(timer);
        outcome(value);
      };
      try {
        apply(then, send(message), [function () { settle(resolve); }, function (why) { settle(reject, why); }]);
      } catch (why) {
        settle(reject, why);
      }
    });
  }

  // -- what the listener did ------------------------------------------------------------------------

  function dispatching() {
    const event = currentEvent === undefined ? undefined : apply(currentEvent, window, []);
    if (event === undefined || event === null || event.isTrusted !== true) return "";
    return apply(read.eventType, event, []);
  }

  // The page's script acts for the listener: inside the listener's own click or key, or with the
  // activation that input gave the page.
  function listenerActed() {
    if (INPUT_EVENTS.includes(dispatching())) return true;
    if (isActive !== undefined) return apply(isActive, activation, []) === true;
    return now() - lastInput < INPUT_COUNTS_MS;
  }

  for (const name of INPUT_EVENTS) {
    apply(addListener, window, [name, function (event) {
      if (event.isTrusted === true) lastInput = now();
    }, true]);
  }
  // A policy that forbids the keeper's question (connect-src) is reported to the document.
  apply(addListener, window, ["securitypolicyviolation", function (event) {
    if (event.isTrusted === true && event.effectiveDirective === "connect-src") askingBlocked = true;
  }, true]);

  // -- drops and recoveries -----------------------------------------------------------------------

  function drop(record, reason) {
    const source = sourceOf(record.element);
    // A MediaSource player feeds its element itself: the keeper's only means is the document's
    // reload, made once per drop (a reload already made for this drop leaves it to the page).
    const fed = source.startsWith("blob:");
    if (source === "" || dropped.size >= MAX_DROPPED || switchedOff() || (fed && reloadedAt() !== 0)) {
      setState(record, State.IDLE);
      return;
    }
    setState(record, State.DROPPED);
    record.reason = reason;
    record.droppedAt = now();
    record.source = source;
    record.fed = fed;
    record.stationAway = false;
    record.pageTries = 0;
    record.silentTurns = 0;
    dropped.add(record);
    tell({ kind: "dropped", reason: toldReason(reason), host: hostOf(fed ? documentAddress : source) });
    waitForTry();
  }

  // The host knows a stream's error, end and stall: a library's stop is its stream's error.
  function toldReason(reason) {
    return reason === "stopped" ? "error" : reason;
  }

  function recovered(record) {
    tell({ kind: "recovered", reason: toldReason(record.reason),
           host: hostOf(record.fed ? documentAddress : record.source),
           seconds: (now() - record.droppedAt) / 1000 });
  }

  function waitForTry() {
    if (waiting || dropped.size === 0) return;
    waiting = true;
    apply(then, ask({ kind: "wait" }, WAIT_ANSWER_MS), [tryAgain, function () { waiting = false; }]);
  }

  function tryAgain() {
    waiting = false;
    if (switchedOff()) {
      for (const record of dropped) setState(record, State.IDLE);
      return;
    }
    for (const record of dropped) {
      if (record.state === State.ASIDE) {
        // The page's own reconnect has this drop while it keeps trying.
        record.silentTurns = record.pageTries > 0 ? 0 : record.silentTurns + 1;
        record.pageTries = 0;
        if (record.silentTurns < PAGE_SILENT_TURNS) continue;
        record.state = State.DROPPED;
      }
      tryRecord(record);
    }
    waitForTry();
  }

  // One try at a time per element. After an "error", which the page saw and may be answering with
  // retries of its own, the keeper first asks the station whether the stream answers, and loads
  // the element only then: a failed load would fire another "error" at the element, and a page
  // that reconnects on "error" would start a second round of its retries. A stream that ended or
  // stalled told the page nothing, and is loaded at once. A question still open at the next turn
  // (a connection left hanging by a link that went down) gives way to a fresh one, so that a turn
  // on the network's return is not lost to it.
  function tryRecord(record) {
    if (record.cancelAsking !== null) record.cancelAsking();
    if (record.fed) {
      askStation(record, documentAddress, function (answered) {
        if (answered) reloadFor(record);
        else record.stationAway = true;
      });
      return;
    }
    if (record.reason !== "error" || fetchResource === undefined || AbortControllerClass === undefined ||
        askingBlocked) {
      reload(record);
      return;
    }
    askStation(record, record.source, function (answered) {
      if (answered) reload(record);
    });
  }

  // Asks the station whether `address` answers and tells `answer` (nothing when the drop ended
  // meanwhile or a fresh question replaced this one).
  function askStation(record, address, answer) {
    if (fetchResource === undefined || AbortControllerClass === undefined || askingBlocked) {
      answer(true);
      return;
    }
    const controller = new AbortControllerClass();
    let over = false;
    const done = function (answered, replaced) {
      if (over) return;
      over = true;
      clearTimer(timer);
      apply(abort, controller, []);
      record.cancelAsking = null;
      if (!replaced && record.state === State.DROPPED) answer(answered);
    };
    record.cancelAsking = function () { done(false, true); };
    const timer = setTimer(function () { done(false); }, ASK_STATION_MS);
    try {
      apply(then, fetchResource(address, { mode: "no-cors", cache: "no-store", credentials: "include",
                                                 signal: apply(signalOf, controller, []) }), [
        function (response) {
          // Another site's stream without CORS reads as opaque: it answered, no more is known.
          done(apply(responseType, response, []) === "opaque" || apply(responseOk, response, []) === true);
        },
        function () { done(false); },
      ]);
    } catch (_) {
      done(false);
    }
  }

  // The last resort for a player fed through MediaSource, once the station answers again. A player
  // its library stopped (a pause() of the page's script, with no listener behind it) counts as
  // dropped only when its data had run out (its stream ended or failed) or the station was seen
  // away meanwhile: otherwise the page stopped it itself (a sleep timer, say).
  // The document is gone with the reload; the mark tells the next one to play its player again.
  function reloadFor(record) {
    if (record.reason === "stopped" && !record.stationAway && !record.dry) {
      setState(record, State.IDLE);
      return;
    }
    const once = !switchedOff() && reloadedAt() === 0 &&
                 storageCall("setItem", [RELOAD_MARK, String(wallClock())]) !== null;
    if (!once) {
      setState(record, State.IDLE);
      return;
    }
    for (const held of dropped) setState(held, State.IDLE);
    try {
      apply(reloadDocument, documentLocation, []);
    } catch (_) {
      // The document stays: its player is the page's.
    }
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
    apply(then, ask({ kind: "stall-check" }, CHECK_ANSWER_MS), [function () {
      checking = false;
      let moved = false;
      for (const [record, time] of seen) {
        const element = record.element;
        if (apply(read.currentTime, element, []) !== time) {
          moved = moved || isGoing(record.state);
        } else if (isGoing(record.state) && !apply(read.paused, element, [])) {
          drop(record, "stalled");
        }
      }
      // The music plays on: the drop the keeper reloaded this document for is over (a player that
      // only starts and stalls again does not end it, or a flapping station would reload it again
      // and again).
      if (moved && reloadedAt() !== 0) storageCall("removeItem", [RELOAD_MARK]);
      checkProgress();
    }, function () { checking = false; }]);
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
    if (!isGoing(record.state) && record.state !== State.PAUSING) return;
    if (reason === "finished") setState(record, State.IDLE);
    else drop(record, reason);
  }

  function watch(element) {
    if (!(element instanceof HTMLMediaElement) || records.has(element)) return records.get(element);
    const record = { element: element, state: State.IDLE, live: false, pausedByPage: false, last: "",
                     reason: "", droppedAt: 0, source: "", fed: false, stationAway: false, length: 0,
                     dryAt: -1, dry: false,
                     cancelAsking: null, pageTries: 0, silentTurns: 0 };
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
    // A MediaSource player of a live stream may give its element a length that grows as the
    // stream goes on (hls.js does, with each new live playlist), which a recording never does.
    const seeLength = function () {
      const duration = apply(read.duration, element, []);
      if (duration === Infinity) record.live = true;
      if (duration > record.length && record.length > 0 && isGoing(record.state) &&
          sourceOf(element).startsWith("blob:")) {
        record.live = true;
      }
      if (Number.isFinite(duration)) record.length = duration;
    };
    on("loadstart", function () { record.live = false; record.length = 0; });
    // The element ran out of data: a library that stops its player now found its stream dry.
    on("waiting", function () { record.dryAt = apply(read.currentTime, element, []); });
    on("durationchange", seeLength);
    on("playing", function () {
      seeLength();
      record.dryAt = -1;
      // The engine may play out what it still holds of a source that failed: until the element
      // loads again (which clears its error), a dropped stream has not come back.
      const wasDropped = record.state === State.DROPPED || record.state === State.ASIDE;
      if (wasDropped && apply(read.error, element, []) !== null) return;
      setState(record, State.PLAYING);
      if (wasDropped) recovered(record);
    });
    on("play", function () {
      record.pausedByPage = false;
      if (record.state !== State.PAUSED && record.state !== State.PAUSING) return;
      // Played again after a pause: a source that failed while it was paused is a drop now.
      if (apply(read.error, element, []) !== null) drop(record, "error");
      else setState(record, State.STARTING);
    });
    // A pause is judged by its cause, never by its timing. A pause() of the page's script is
    // judged at the call (see media.pause). The listener's pause through the desktop's media
    // controls and the engine's pause of a failed or ended stream reach the page alike, so the
    // element's state tells them apart: a failure shows on it now, or in the event that comes
    // next (an "error" or "ended" before the element shows it still has its stream).
    on("pause", function () {
      if (record.state !== State.PLAYING && record.state !== State.STARTING) return;
      const reason = failureOf(record);
      if (reason !== "") {
        failed(record, reason);
      } else if (hasStream(element)) {
        setState(record, State.PAUSED);
      } else if (record.state === State.STARTING &&
                 apply(read.networkState, element, []) !== NETWORK_LOADING) {
        // Asked to play, it paused before it ever played, with no data and no connection: the
        // engine gave up its source (it may do so without an "error" event).
        drop(record, "error");
      } else {
        setState(record, State.PAUSING);
      }
    });
    // The paused element still has its stream: the listener paused it.
    for (const name of ["canplay", "canplaythrough", "progress"]) {
      on(name, function () {
        if (record.state === State.PAUSING && hasStream(element)) setState(record, State.PAUSED);
      });
    }
    on("error", function () { failed(record, "error"); });
    on("ended", function () {
      // The engine pauses an ended stream just before "ended", in the same task; whether "ended"
      // already read true in that "pause" depends on when the engine learnt the stream's length.
      // So a pause the listener seemed to make, with nothing between but the new length (in
      // either order), was the end's.
      const endsPause = record.last === "pause" || record.last === "durationchange";
      if (record.state === State.PAUSED && endsPause && !record.pausedByPage) {
        setState(record, State.PAUSING);
      }
      failed(record, record.live ? "ended" : "finished");
    });
    return record;
  }

  // The page loads or plays an element itself. A dropped element it loads or plays is its own
  // reconnect: the keeper steps aside for that drop (its tries would only feed that logic more
  // failures), and takes the element back once it plays. An element that played the same stream
  // as this one, and waits for the keeper, is the page's business now.
  function pageActs(element) {
    if (ownCall) return;
    const record = watch(element);
    // A library that feeds its player again tidies up the old source first: no reconnect to step
    // aside for (one that plays again ends the drop, as any player does).
    const wasDropped = record !== undefined && (record.state === State.DROPPED || record.state === State.ASIDE);
    if (wasDropped && !record.fed) {
      record.state = State.ASIDE;
      record.pageTries += 1;
    }
    const source = sourceOf(element);
    for (const held of dropped) {
      if (held !== record && source !== "" && held.source === source) setState(held, State.IDLE);
    }
  }

  // Players that are never put in the document (new Audio(url).play()) are found through play().
  media.play = function play() {
    pageActs(this);
    return apply(nativePlay, this, arguments);
  };
  // The page's pause() is judged at the call: the "pause" event may never come (a load in the same
  // task removes it from the queue). It is the listener's when the page acts for the listener;
  // housekeeping when it tidies up a player that failed, ended or is paused already (in an
  // "ended" or "error" handler, say); and the page's own pause of a playing player otherwise.
  media.pause = function pause() {
    const record = watch(this);
    if (record !== undefined && !FAILURE_EVENTS.includes(dispatching())) {
      const housekeeping = record.state === State.DROPPED || record.state === State.ASIDE ||
                           apply(read.paused, this, []) || failureOf(record) !== "";
      const listener = listenerActed();
      if (listener) resumePending = false;
      if (!listener && !housekeeping && isGoing(record.state) && sourceOf(this).startsWith("blob:")) {
        // A library stops its MediaSource player by itself when its stream fails (or when the
        // page asks it to): which of the two, the station's answer tells (see reloadFor).
        const dry = record.dryAt >= 0 && apply(read.currentTime, this, []) === record.dryAt;
        drop(record, "stopped");
        record.dry = dry;
      } else if (listener || !housekeeping) {
        record.pausedByPage = true;
        setState(record, State.PAUSED);
      }
    }
    return apply(nativePause, this, arguments);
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
    apply(addListener, window, [name, function (event) {
      if (event.isTrusted !== true) return;
      if (watch(event.target) !== undefined && name === "playing") resumePending = false;
    }, true]);
  }
  // After the keeper's reload, the first player fed through MediaSource that can play plays, as
  // the one before did (unless the listener paused a player or the page turned the keeper off
  // meanwhile). A page that plays it itself comes first.
  resumePending = reloadedAt() !== 0;
  for (const name of READY_EVENTS) {
    apply(addListener, window, [name, function (event) {
      if (event.isTrusted !== true || !resumePending) return;
      const element = event.target;
      // Only a fed player: a library may give its element a silent source of its own meanwhile.
      if (!(element instanceof HTMLMediaElement) || !apply(read.paused, element, []) ||
          !sourceOf(element).startsWith("blob:")) {
        return;
      }
      resumePending = false;
      if (switchedOff()) return;
      watch(element);
      ownCall = true;
      try {
        const started = apply(nativePlay, element, []);
        if (started && typeof started.catch === "function") started.catch(function () {});
      } catch (_) {
        // The page's player is the page's again.
      } finally {
        ownCall = false;
      }
    }, true]);
  }
})

// The stream keeper's judgement of a pause, run for real against a stand-in media element that fires
// the engine's events in the orders the engine fires them.
//
// The orders come from two sources, cited at each sequence below:
//  [html-end]   HTML, "reaches the end": one task fires "timeupdate", then "pause" (paused set to
//               true), then "ended" (the HTML standard's media element steps);
//  [webkit-*]   what WebKitGTK 2.50 fired in this project's end-to-end station runs, recorded per
//               event with the element's state:
//               [webkit-play] a live MP3 plays at readyState 2 (HAVE_CURRENT_DATA), networkState 2;
//               [webkit-end] a stream that ends cleanly first gets a finite duration
//               ("durationchange"), sometimes after a "playing" that read duration 0;
//               [webkit-mpris] a pause through the desktop's media controls fires "pause", then
//               "suspend" and "canplay" at readyState 4: the paused element keeps its stream;
//               played again after its source failed while paused, it fires "play" and "playing"
//               with the error still set;
//               a connection cut under a playing element fires nothing (the stall check finds it);
//               [webkit-currentsrc] after src = "" the element's currentSrc still names the old
//               stream while the empty source fails (reported with the libraries).
//  [html-pause] HTML, pause(): paused is set at the call, and "pause" is queued as a task;
//  [html-load]  HTML, the media element load algorithm: a load removes the element's queued
//               event tasks (so a pause() and a load() in one task fire no "pause"), and an empty
//               src fails with "error" and networkState NETWORK_NO_SOURCE;
//  [html-activation] HTML, user activation: keydown, mousedown, pointerdown and touchend of the
//               listener give the page transient activation, which navigator.userActivation.isActive
//               reports (WebKitGTK 2.50 has it; both an engine with it and one without are tested);
//  [dom-dispatch] DOM, dispatching: window.event is the event whose listeners run, and a page's
//               own event dispatched inside one (a library's wrapper) is the current event while its
//               listeners run.
// Where the order between the engine's "pause" and its failure event is not documented, both
// orders are tested.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const keeperSource = readFileSync(process.env.STREAM_KEEPER_JS, 'utf8');
const ORIGIN = 'https://station.example';

// A page with the keeper in it; `sent` lists the keeper's messages, `answer(kind)` settles the
// host's held replies of that kind as the host's clock would, `advance(ms)` runs the page's timers
// that fall due, `station.up` says whether the station answers a request, and `input(name)`
// dispatches the listener's own input event (which, in an engine with navigator.userActivation,
// gives the page the listener's activation until `activation.active` is cleared).
// `storage` is the tab's session storage, kept across the keeper's reload of the document (a new
// page() with the same storage is the reloaded document); `reloads` counts the reloads.
function page({ userActivation = true, storage = new Map(), reloads = { count: 0 } } = {}) {
  const sent = [];
  const held = [];
  const station = { up: true, asked: 0 };
  const activation = { active: false };
  let current;  // the event being dispatched: the DOM standard's "current event" (window.event)
  class Event {
    constructor(type, target, isTrusted) {
      Object.defineProperty(this, 'isTrusted', { value: isTrusted });
      this.kind = type;
      this.target = target;
    }
    get type() { return this.kind; }
  }
  class EventTarget {
    addEventListener(name, listener) {
      (this.listeners ??= []).push([name, listener]);
    }
    fire(name, { trusted = true } = {}) {
      const event = new Event(name, this, trusted);
      const outer = current;
      current = event;
      // [dom-dispatch] the window's capturing listeners see an element's event first.
      const path = this === windowTarget ? [this] : [windowTarget, this];
      try {
        for (const target of path) for (const [n, listener] of target.listeners ?? []) if (n === name) listener(event);
      } finally {
        current = outer;
      }
    }
  }
  const windowTarget = new EventTarget();
  class Element extends EventTarget {
    hasAttribute(name) { return name === 'src' && this.srcValue !== undefined; }
  }
  class HTMLMediaElement extends Element {
    constructor(src) {
      super();
      Object.assign(this, { srcValue: src, state: { paused: true, ended: false, error: null, duration: NaN,
        currentTime: 0, readyState: 0, networkState: 0 }, calls: [] });
    }
    play() { this.calls.push('play'); this.state.paused = false; return Promise.resolve(); }
    load() { this.calls.push('load'); }
    pause() { this.calls.push('pause'); this.state.paused = true; }
    // The engine's events: each step sets the element's state, then fires the event.
    engine(steps) {
      for (const [name, state] of steps) {
        Object.assign(this.state, state ?? {});
        this.fire(name);
      }
    }
  }
  const media = HTMLMediaElement.prototype;
  for (const name of ['paused', 'ended', 'error', 'duration', 'readyState', 'networkState']) {
    Object.defineProperty(media, name, { get() { return this.state[name]; }, configurable: true });
  }
  Object.defineProperty(media, 'currentTime', {
    get() { return this.state.currentTime; },
    set(value) { this.calls.push('seek'); this.state.currentTime = value; this.state.ended = false; },
    configurable: true,
  });
  // state.currentSrc stands for the engine's own account where it differs from src [webkit-currentsrc].
  Object.defineProperty(media, 'currentSrc', { get() { return this.state.currentSrc ?? this.srcValue ?? ''; },
    configurable: true });
  Object.defineProperty(media, 'src', {
    get() { return this.srcValue; },
    set(value) { this.calls.push('src'); this.srcValue = value; },
    configurable: true,
    enumerable: true,
  });
  class Document { querySelector() { return off.switched ? {} : null; } }
  const off = { switched: false };
  class Storage {
    getItem(key) { return storage.has(key) ? storage.get(key) : null; }
    setItem(key, value) { storage.set(key, String(value)); }
    removeItem(key) { storage.delete(key); }
  }
  class UserActivation { get isActive() { return activation.active; } }
  // A request to the station: it answers (headers of an endless stream) while it is up, and fails
  // with a network error while it is away.
  class AbortController { get signal() { return {}; } abort() { this.aborted = true; } }
  class Response {
    get ok() { return true; }
    get type() { return 'basic'; }
  }
  // With station.hangs, the request is left hanging (a link that went down) until the test
  // settles it with one of station.hanging.
  const fetch = () => {
    station.asked += 1;
    if (station.hangs) return new Promise((resolve) => (station.hanging ??= []).push(() => resolve(new Response())));
    return station.up ? Promise.resolve(new Response()) : Promise.reject(new TypeError('Load failed'));
  };
  // The page's timers, run by advance(): the keeper's patience with the host, the page's own.
  let clock = 0;
  let timers = [];
  const setTimeout = (fn, ms) => { const timer = { at: clock + ms, fn }; timers.push(timer); return timer; };
  const clearTimeout = (timer) => { timers = timers.filter((t) => t !== timer); };
  const advance = async (ms) => {
    const until = clock + ms;
    for (;;) {
      const due = timers.filter((t) => t.at <= until).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      clearTimeout(due);
      clock = due.at;
      due.fn();
      await new Promise((done) => setImmediate(done));
    }
    clock = until;
  };
  const context = Object.assign(windowTarget, {
    Event, EventTarget, Element, HTMLMediaElement, Document, URL, Reflect, Object, Set, WeakMap, Number, Promise,
    Response, AbortController, fetch, setTimeout, clearTimeout,
    Storage, sessionStorage: new Storage(), Date,
    document: new Document(), performance: { now: () => clock },
    location: { origin: ORIGIN, href: `${ORIGIN}/live/`, reload() { reloads.count += 1; } },
    navigator: userActivation ? { userActivation: new UserActivation() } : {},
  });
  if (userActivation) context.UserActivation = UserActivation;
  Object.defineProperty(context, 'event', { get() { return current; }, configurable: true });
  context.window = context;
  vm.createContext(context);
  const send = (message) => {
    sent.push(message);
    if (message.kind !== 'wait' && message.kind !== 'stall-check') return Promise.resolve(true);
    return new Promise((resolve) => held.push([message.kind, resolve]));
  };
  vm.runInContext(keeperSource, context)(ORIGIN, send);
  const answer = async (kind) => {
    const due = held.filter(([k]) => k === kind);
    held.splice(0, held.length, ...held.filter(([k]) => k !== kind));
    for (const [, resolve] of due) resolve(true);
    await new Promise((done) => setImmediate(done));
  };
  // The listener's own click or key: the page's handlers run inside it [dom-dispatch], and an
  // engine with navigator.userActivation gives the page transient activation [html-activation].
  const input = (name, handler) => {
    activation.active = true;
    windowTarget.listeners = [...(windowTarget.listeners ?? []), [name, handler]];
    windowTarget.fire(name);
    windowTarget.listeners = windowTarget.listeners.filter(([, l]) => l !== handler);
  };
  // A live MP3 stream playing as the engine plays it [webkit-play].
  // The page plays it as new Audio(url).play() does.
  const playing = (element, duration) => {
    element.play();
    element.engine([['loadstart', { networkState: 2 }],
                    ['durationchange', { duration, readyState: 4, networkState: 1, currentTime: 0.1 }],
                    ['play'], ['playing'], ['waiting', { readyState: 2, networkState: 2 }]]);
    return element;
  };
  // `before` lets the page's library listen to the element before it plays, as libraries do.
  const audio = (src = `${ORIGIN}/stream.mp3`, duration = Infinity, before = () => {}) => {
    const element = new HTMLMediaElement(src);
    before(element);
    return playing(element, duration);
  };
  const drops = () => sent.filter((m) => m.kind === 'dropped').map((m) => m.reason);
  const recoveries = () => sent.filter((m) => m.kind === 'recovered').length;
  return { audio, sent, drops, recoveries, answer, advance, input, station, activation, context,
           pendingTimers: () => timers.length, Event, HTMLMediaElement, storage, reloads, off };
}

// The listener's pause through the desktop's media controls [webkit-mpris]: the element keeps
// its stream.
const listenerPause = [['pause', { paused: true }], ['suspend', { readyState: 4, networkState: 1 }],
  ['canplay']];
const networkError = { error: { code: 2 }, networkState: 1 };

test('a stream that fails or ends unpaused is a drop, whichever of pause and failure comes first', () => {
  const cases = [
    // [webkit-end], [html-end]: the length learnt first, so "ended" reads true at the pause.
    ['live end, known at the pause', [['durationchange', { duration: 5.2 }],
      ['pause', { paused: true, ended: true, readyState: 4 }], ['ended']], ['ended']],
    // [html-end] read before the engine knows the length: "ended" still false at the pause.
    ['live end, not yet known at the pause', [['pause', { paused: true, readyState: 4 }],
      ['ended', { ended: true, duration: 5.2 }]], ['ended']],
    // [webkit-end]: a "playing" that read duration 0 just before the end.
    ['live end, the length learnt between pause and end', [['pause', { paused: true, readyState: 4 }],
      ['durationchange', { duration: 5.2 }], ['ended', { ended: true }]], ['ended']],
    ['live end after a playing at duration 0', [['playing', { duration: 0 }],
      ['durationchange', { duration: 5.2 }],
      ['pause', { paused: true, ended: true }], ['ended']], ['ended']],
    // Network error: the engine pauses before it reports the error, or after; the paused element
    // has no stream at hand (readyState 2 while it played).
    ['engine pause, then error', [['pause', { paused: true }], ['error', networkError]], ['error']],
    ['error, then engine pause', [['error', networkError], ['pause', { paused: true }]], ['error']],
    ['error while playing, no pause', [['error', networkError]], ['error']],
    ['the error already set at the pause', [['pause', { paused: true, ...networkError }], ['error']],
      ['error']],
  ];
  for (const [name, steps, expected] of cases) {
    const { audio, drops } = page();
    audio().engine(steps);
    assert.deepEqual(drops(), expected, name);
  }
});

test("the listener's pause and the page's own pause are left alone through a failure", () => {
  const cases = [
    ['media controls, then error', (a) => a.engine([...listenerPause, ['error', networkError]])],
    ['media controls, readyState 4 at the pause', (a) => a.engine([['pause', { paused: true, readyState: 4 }],
      ['error', networkError]])],
    ["the page's pause(), then error", (a) => { a.pause(); a.engine([['pause'], ['error', networkError]]); }],
    ["the page's pause(), then its stream ends", (a) => {
      a.pause();
      a.engine([['pause'], ['ended', { ended: true }]]);
    }],
    ['a finite file that ends', (a) => a.engine([['durationchange', { duration: 5.2 }],
      ['pause', { paused: true }],
      ['ended', { ended: true }]]), { finite: true }],
    // A page cannot make the keeper act with events of its own.
    ['synthetic error and ended', (a) => {
      a.fire('error', { trusted: false });
      a.fire('ended', { trusted: false });
    }],
  ];
  for (const [name, act, options] of cases) {
    const { audio, drops } = page();
    const element = options?.finite ? audio(`${ORIGIN}/jingle.mp3`, 5.2) : audio();
    act(element);
    assert.deepEqual(drops(), [], name);
  }
});

test("a page's synthetic pause does not hide a real failure", () => {
  const { audio, drops } = page();
  const element = audio();
  element.fire('pause', { trusted: false });
  element.engine([['pause', { paused: true }], ['error', networkError]]);
  assert.deepEqual(drops(), ['error']);
});

test('the listener plays again a stream that failed while paused: it is tried, and comes back', async () => {
  const { audio, drops, answer, sent } = page();
  const element = audio();
  element.engine([...listenerPause, ['error', networkError]]);
  assert.deepEqual(drops(), []);
  // [webkit-mpris] the engine plays out what it still held: "playing" with the error still set.
  element.engine([['play', { paused: false }], ['playing']]);
  assert.deepEqual(drops(), ['error']);
  assert.equal(sent.filter((m) => m.kind === 'recovered').length, 0);
  await answer('wait');
  assert.deepEqual(element.calls.slice(-2), ['src', 'play']);
  element.engine([['loadstart', { error: null }], ['durationchange', { duration: Infinity }], ['playing']]);
  assert.equal(sent.filter((m) => m.kind === 'recovered').length, 1);
});

test("a playing stream with no progress by the host's next check is a drop; a paused one is not", async () => {
  const { audio, drops, answer } = page();
  const stalled = audio();
  const paused = audio(`${ORIGIN}/other.mp3`);
  paused.engine(listenerPause);
  await answer('stall-check');
  assert.deepEqual(drops(), ['stalled']);
  assert.equal(stalled.state.paused, false);
});

test("a listener's play on a dropped player, or a load after the recovered stream played on, leaves the keeper on",
  async () => {
    const cases = [
      ['play on the dropped player', async (element) => {
        element.play();
        element.engine([['loadstart', { error: null }], ['playing']]);
      }],
      ['a new source once the recovered stream played on', async (element, answer) => {
        await answer('wait');
        element.engine([['loadstart', { error: null }], ['durationchange', { duration: Infinity }],
          ['playing', { currentTime: 0 }]]);
        await answer('stall-check');
        element.engine([['timeupdate', { currentTime: 4 }]]);
        await answer('stall-check');
        element.src = element.src;
        element.engine([['loadstart'], ['playing']]);
      }],
    ];
    for (const [name, act] of cases) {
      const { audio, drops, answer } = page();
      const element = audio();
      element.engine([['error', networkError]]);
      await act(element, answer);
      element.engine([['error', networkError]]);
      assert.deepEqual(drops(), ['error', 'error'], name);
    }
  });

const endedStream = [['durationchange', { duration: 5.2 }], ['pause', { paused: true, ended: true, readyState: 4 }],
  ['ended']];

test("a library's pause() that tidies up a failed or ended player is no takeover: the stream is tried", async () => {
  const cases = [
    // howler.js (html5) on a live stream's end: its "ended" handler rewinds and stops [html-end].
    ['a rewind and pause in the end handler', 'ended', (element) => element.addEventListener('ended', () => {
      element.currentTime = 0;
      element.pause();
    }), endedStream],
    ['the same with the listener active from an earlier click', 'ended', (element, { activation }) => {
      activation.active = true;
      element.addEventListener('ended', () => { element.currentTime = 0; element.pause(); });
    }, endedStream],
    // MediaElement.js re-dispatches the element's events as its own; its player's end handler
    // rewinds and pauses inside that nested, untrusted dispatch [dom-dispatch].
    ["a rewind and pause in a library's own end event", 'ended', (element, { Event }) => {
      const wrapper = new (Object.getPrototypeOf(Object.getPrototypeOf(element.constructor.prototype)).constructor)();
      wrapper.addEventListener('ended', () => { element.currentTime = 0; element.pause(); });
      element.addEventListener('ended', () => wrapper.fire('ended', { trusted: false }));
    }, endedStream],
    // The engine reports a network error before it pauses, or after (both orders, undocumented).
    ['a pause in the error handler, before the engine pauses', 'error', (element) => {
      element.addEventListener('error', () => element.pause());
    }, [['error', networkError], ['pause']]],
    ['a pause in the error handler, after the engine paused', 'error', (element) => {
      element.addEventListener('error', () => element.pause());
    }, [['pause', { paused: true }], ['error', networkError]]],
  ];
  for (const [name, reason, library, steps] of cases) {
    const keeper = page();
    const element = keeper.audio(undefined, Infinity, (e) => library(e, keeper));
    element.engine(steps);
    assert.deepEqual(keeper.drops(), [reason], name);
    element.calls.length = 0;
    await keeper.answer('wait');
    assert.deepEqual(element.calls, ['src', 'play'], name);
  }
});

test('a pause() of a dropped player from a timer of the page is housekeeping too; under the listener it holds',
  async () => {
    for (const [name, listener, tried] of [['no activation', false, true], ['the listener active', true, false]]) {
      const keeper = page();
      const element = keeper.audio();
      element.engine([['error', networkError]]);
      keeper.activation.active = listener;
      element.pause();
      element.calls.length = 0;
      await keeper.answer('wait');
      assert.deepEqual(element.calls.length > 0, tried, name);
    }
  });

test("the listener's pause through the page's own control holds, recorded at the call", async () => {
  // A library that drops a live stream's connection on pause: pause(), then an empty source and
  // load() in the same task, which removes the queued "pause" [html-load]; the empty source then
  // fails while currentSrc still names the stream [webkit-currentsrc].
  const stopConnection = (element) => {
    element.pause();
    element.src = '';
    element.load();
  };
  const emptySourceFails = [['loadstart', { networkState: 3, currentSrc: `${ORIGIN}/stream.mp3` }],
    ['error', { error: { code: 4 } }]];
  const cases = [
    ['inside the click', (element, keeper) => keeper.input('click', () => stopConnection(element))],
    ['after the click, with the activation it gave', (element, keeper) => {
      keeper.input('pointerdown', () => {});
      stopConnection(element);
    }],
    ['after the click, in an engine without navigator.userActivation', (element, keeper) => {
      keeper.input('keydown', () => {});
      stopConnection(element);
    }, { userActivation: false }],
    ["the page's own pause() of a playing player, nobody's input", (element) => stopConnection(element)],
    ['inside the click, during an outage the keeper is trying to end', (element, keeper) => {
      element.engine([['error', networkError]]);
      keeper.input('click', () => stopConnection(element));
    }],
  ];
  for (const [name, act, options] of cases) {
    const keeper = page(options);
    const element = keeper.audio();
    act(element, keeper);
    element.engine(emptySourceFails);
    element.calls.length = 0;
    await keeper.answer('wait');
    await keeper.answer('stall-check');
    assert.deepEqual(element.calls, [], name);
    assert.ok(keeper.drops().length <= 1, name);
    assert.equal(keeper.station.asked, 0, name);
  }
});

// The most common hand-written reconnect: onerror = () => setTimeout(() => { audio.src = url;
// audio.play(); }, 3000). `rounds` counts its timers pending at once: one is one retry loop.
function naiveReconnect(keeper, { tries = Infinity } = {}) {
  const counts = { pending: 0, most: 0, tries: 0 };
  const before = (element) => element.addEventListener('error', () => {
    if (counts.tries >= tries) return;
    counts.pending += 1;
    counts.most = Math.max(counts.most, counts.pending);
    keeper.context.setTimeout(() => {
      counts.pending -= 1;
      counts.tries += 1;
      element.src = `${ORIGIN}/stream.mp3`;
      element.play();
      // The engine loads the source: it fails while the station is away, plays once it is back.
      element.engine(keeper.station.up ? [['loadstart', { error: null }], ['playing', { currentTime: 9 }]]
        : [['loadstart', { error: null }], ['error', networkError]]);
    }, 3000);
  });
  return [counts, keeper.audio(undefined, Infinity, before)];
}

test("a page's own reconnect has the drop to itself, one try at a time, and for that drop only", async () => {
  const keeper = page();
  const [counts, element] = naiveReconnect(keeper);
  keeper.station.up = false;
  element.engine([['error', networkError]]);
  // The keeper's turns come every few seconds through the outage; the page's every 3 s.
  for (let turn = 0; turn < 4; turn += 1) {
    await keeper.answer('wait');
    await keeper.advance(3000);
  }
  assert.equal(counts.most, 1, 'a second retry loop started');
  assert.equal(element.calls.filter((c) => c === 'src').length, counts.tries, 'the keeper loaded the element');
  keeper.station.up = true;
  await keeper.advance(3000);
  assert.equal(keeper.recoveries(), 1);
  // A clean end, which this page's code does not handle: the keeper brings it back.
  element.calls.length = 0;
  element.engine(endedStream);
  await keeper.answer('wait');
  assert.deepEqual(element.calls, ['src', 'play']);
  assert.deepEqual(keeper.drops(), ['error', 'ended']);
});

test('a page whose reconnect gives up has its drop taken back after a few silent turns', async () => {
  const keeper = page();
  const [counts, element] = naiveReconnect(keeper, { tries: 1 });
  keeper.station.up = false;
  element.engine([['error', networkError]]);
  await keeper.advance(3000);
  assert.equal(counts.tries, 1);
  keeper.station.up = true;
  element.calls.length = 0;
  for (let turn = 0; turn < 2; turn += 1) await keeper.answer('wait');
  assert.deepEqual(element.calls, [], 'taken back while the page may still try');
  for (let turn = 0; turn < 2; turn += 1) await keeper.answer('wait');
  assert.deepEqual(element.calls, ['src', 'play']);
});

test('the keeper asks the station before it loads a dropped player: a try during the outage fires nothing at it',
  async () => {
    const keeper = page();
    const element = keeper.audio();
    const errors = [];
    element.addEventListener('error', () => errors.push('error'));
    element.engine([['error', networkError]]);
    keeper.station.up = false;
    element.calls.length = 0;
    await keeper.answer('wait');
    await keeper.answer('wait');
    assert.deepEqual(element.calls, []);
    assert.equal(keeper.station.asked, 2);
    keeper.station.up = true;
    await keeper.answer('wait');
    assert.deepEqual(element.calls, ['src', 'play']);
    assert.deepEqual(errors, ['error']);

    // A stream that ended or stalled told the page nothing: it is loaded at once.
    for (const [name, cause] of [['ended', (e) => e.engine(endedStream)], ['stalled', () => {}]]) {
      const quiet = page();
      const player = quiet.audio();
      quiet.station.up = false;
      cause(player);
      await quiet.answer('stall-check');
      player.calls.length = 0;
      await quiet.answer('wait');
      assert.deepEqual([quiet.drops(), player.calls, quiet.station.asked], [[name], ['src', 'play'], 0], name);
    }
  });

test("a lost answer from the host stops nothing: the keeper goes on after its patience, once", async () => {
  const keeper = page();
  const element = keeper.audio();
  element.engine([['error', networkError]]);
  element.calls.length = 0;
  // No answer to the wait: a minute of the page's clock later the keeper tries and asks again.
  await keeper.advance(60000);
  assert.deepEqual(element.calls, ['src', 'play']);
  assert.equal(keeper.sent.filter((m) => m.kind === 'wait').length, 2);
  // The lost answer arrives late, with the new one: one more try, not two.
  await keeper.answer('wait');
  assert.equal(element.calls.filter((c) => c === 'src').length, 2);

  // No answer to a stall check: the stream is judged after 20 s of the page's clock.
  const stalled = page();
  stalled.audio();
  await stalled.advance(20000);
  assert.deepEqual(stalled.drops(), ['stalled']);
});

test('a question left hanging gives way to a fresh one at the next turn; its late answer tries nothing', async () => {
  const keeper = page();
  const element = keeper.audio();
  element.engine([['error', networkError]]);
  keeper.station.hangs = true;
  await keeper.answer('wait');
  keeper.station.hangs = false;
  element.calls.length = 0;
  await keeper.answer('wait');
  assert.deepEqual(element.calls, ['src', 'play']);
  keeper.station.hanging[0]();
  await keeper.answer('stall-check');
  assert.deepEqual(element.calls, ['src', 'play']);
});

// Players fed through MediaSource (a blob: source), as their libraries drive them:
//  [mse-stall] hls.js 1.7.5 with a live stream whose server went away: its playlist and segment
//               requests fail and are not retried; the element plays out its buffer and waits,
//               unpaused, its time standing (HTML: "waiting" as readyState falls, paused unchanged);
//  [mse-stop]   icecast-metadata-player 1.17.13, when its fetch fails with a message it does not
//               retry (WebKit's "Load failed"): in the promise's continuation (no event, no
//               activation) it calls pause(), then removes src and sets a silent data: source
//               (src/IcecastMetadataPlayer.js endPlayback, src/players/Player.js enablePlayButton);
//  [mse-start]  both libraries, in a new document: the page gives the element its blob: source,
//               "loadeddata" and "canplay" come while it is paused, "playing" once it plays.
const BLOB = `blob:${ORIGIN}/6f1c2a9e-0d3b-4c55-9a51-1b2f3c4d5e6f`;
const stall = async (keeper) => {
  const element = keeper.audio(BLOB);
  await keeper.answer('stall-check');  // [mse-stall] its time stood still since the last check
  return element;
};
const libraryStop = (element) => {  // [mse-stop]
  element.pause();
  element.removeAttribute?.('src');
  element.src = 'data:audio/mpeg;base64,AAAA';
};
const reloadedDocument = (keeper, { pauseFirst = false } = {}) => {
  const next = page({ storage: keeper.storage, reloads: keeper.reloads });
  const element = new next.HTMLMediaElement(BLOB);  // [mse-start]
  if (pauseFirst) next.input('click', () => element.pause());
  element.engine([['loadstart', { networkState: 2 }], ['loadeddata', { readyState: 2 }],
                  ['canplay', { readyState: 3 }]]);
  return { next, element };
};

test('a MediaSource player dropped through an outage: one reload once the station answers, and it plays again',
  async () => {
    // A library's stop reaches the host as its stream's error.
    const causes = [['stalled', stall, 'stalled'], ['stopped', async (k) => libraryStop(k.audio(BLOB)), 'error']];
    for (const [name, cause, told] of causes) {
      const keeper = page();
      await cause(keeper);
      assert.deepEqual(keeper.drops(), [told], name);
      keeper.station.up = false;
      await keeper.answer('wait');
      await keeper.answer('wait');
      assert.equal(keeper.reloads.count, 0, name);
      keeper.station.up = true;
      await keeper.answer('wait');
      assert.equal(keeper.reloads.count, 1, name);
      // The reloaded document: its fed player plays, once; once it plays on, the drop is over.
      const { next, element } = reloadedDocument(keeper);
      assert.deepEqual(element.calls, ['play'], name);
      element.engine([['play', { paused: false }], ['playing', { currentTime: 0.1 }]]);
      element.state.currentTime = 2;
      await next.answer('stall-check');
      assert.equal(keeper.storage.size, 0, name);
      // A later outage is a new drop, with a reload of its own.
      await next.answer('stall-check');
      next.station.up = false;
      await next.answer('wait');
      next.station.up = true;
      await next.answer('wait');
      assert.equal(keeper.reloads.count, 2, name);
    }
  });

test('no second reload for a drop whose player has not played since the first', async () => {
  const keeper = page();
  await stall(keeper);
  await keeper.answer('wait');
  assert.equal(keeper.reloads.count, 1);
  // The new document's player starts, and stalls before it played on: the station flaps.
  const { next, element } = reloadedDocument(keeper);
  element.engine([['play', { paused: false }], ['playing', { currentTime: 0.1 }]]);
  await next.answer('stall-check');
  await next.answer('wait');
  await next.answer('wait');
  assert.deepEqual([next.drops(), keeper.reloads.count], [[], 1]);
});

test("a library's stop while the station answers is the page's; a player back by itself needs no reload",
  async () => {
    // (a sleep timer, say: the music played on up to it)
    const stopped = page();
    const player = stopped.audio(BLOB);
    player.engine([['timeupdate', { currentTime: 600 }]]);
    libraryStop(player);
    await stopped.answer('wait');
    await stopped.answer('wait');
    assert.deepEqual([stopped.drops(), stopped.reloads.count], [['error'], 0]);

    const back = page();
    const element = await stall(back);
    back.station.up = false;
    await back.answer('wait');
    element.engine([['playing', { currentTime: 9 }]]);
    back.station.up = true;
    await back.answer('wait');
    assert.deepEqual([back.recoveries(), back.reloads.count], [1, 0]);
  });

test("never a reload after the listener's pause or with the off switch; never a play after the listener paused",
  async () => {
    // The listener stops the library through its own control, then the station goes away.
    const paused = page();
    const player = paused.audio(BLOB);
    paused.input('click', () => libraryStop(player));
    paused.station.up = false;
    await paused.answer('stall-check');
    await paused.answer('wait');
    paused.station.up = true;
    await paused.answer('wait');
    assert.deepEqual([paused.drops(), paused.reloads.count], [[], 0]);

    const off = page();
    await stall(off);
    off.station.up = false;
    await off.answer('wait');
    off.off.switched = true;
    off.station.up = true;
    await off.answer('wait');
    assert.equal(off.reloads.count, 0);

    // Reloaded, and the listener pauses before the player could play.
    const keeper = page();
    await stall(keeper);
    await keeper.answer('wait');
    const { element } = reloadedDocument(keeper, { pauseFirst: true });
    assert.deepEqual(element.calls, ['pause']);
  });

// [mse-end] at a clean end, icecast-metadata-player 1.17.13 plays out what it holds, waits for the
// element's "waiting" (src/IcecastMetadataPlayer.js tryFetching), then stops as in [mse-stop];
// hls.js 1.7.5 gives a live stream's element a finite length that grows with each new playlist
// ("durationchange"), and at the end tag the element ends ("pause", then "ended") [html-end].
test("a MediaSource player's clean end is a drop: a library's stop once its data ran out, a growing length's end",
  async () => {
    const dry = page();
    const stopped = dry.audio(BLOB);
    stopped.engine([['timeupdate', { currentTime: 30 }], ['waiting', { readyState: 2 }]]);
    libraryStop(stopped);
    await dry.answer('wait');
    assert.equal(dry.reloads.count, 1);

    const grows = page();
    const hls = grows.audio(BLOB, 12);
    hls.engine([['durationchange', { duration: 16 }], ['timeupdate', { currentTime: 16 }],
                ['pause', { paused: true, ended: true }], ['ended']]);
    await grows.answer('wait');
    assert.deepEqual([grows.drops(), grows.reloads.count], [['ended'], 1]);

    // A recording's end, of known length from the start, is no drop.
    const recording = page();
    recording.audio(BLOB, 120).engine([['timeupdate', { currentTime: 120 }],
                                      ['pause', { paused: true, ended: true }], ['ended']]);
    await recording.answer('wait');
    assert.deepEqual([recording.drops(), recording.reloads.count], [[], 0]);
  });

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
//               a connection cut under a playing element fires nothing (the stall check finds it).
// Where the order between the engine's "pause" and its failure event is not documented, both
// orders are tested.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const keeperSource = readFileSync(process.env.STREAM_KEEPER_JS, 'utf8');
const ORIGIN = 'https://station.example';

// A page with the keeper in it; `sent` lists the keeper's messages, `answer(kind)` settles the
// host's held replies of that kind as the host's clock would.
function page() {
  const sent = [];
  const held = [];
  class EventTarget {
    addEventListener(name, listener) {
      (this.listeners ??= []).push([name, listener]);
    }
    fire(name, { trusted = true } = {}) {
      const event = { type: name, target: this, isTrusted: trusted };
      for (const [n, listener] of this.listeners ?? []) if (n === name) listener(event);
    }
  }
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
  for (const name of ['paused', 'ended', 'error', 'duration', 'currentTime', 'readyState', 'networkState']) {
    Object.defineProperty(media, name, { get() { return this.state[name]; }, configurable: true });
  }
  Object.defineProperty(media, 'currentSrc', { get() { return this.srcValue ?? ''; }, configurable: true });
  Object.defineProperty(media, 'src', {
    get() { return this.srcValue; },
    set(value) { this.calls.push('src'); this.srcValue = value; },
    configurable: true,
    enumerable: true,
  });
  class Document { querySelector() { return null; } }
  const window = new EventTarget();
  const context = Object.assign(window, {
    EventTarget, Element, HTMLMediaElement, Document, URL, Reflect, Object, Set, WeakMap, Number,
    document: new Document(), location: { origin: ORIGIN }, performance: { now: () => 0 },
  });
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
  // A live MP3 stream playing as the engine plays it [webkit-play].
  // The page plays it as new Audio(url).play() does.
  const playing = (element, duration) => {
    element.play();
    element.engine([['loadstart', { networkState: 2 }],
                    ['durationchange', { duration, readyState: 4, networkState: 1, currentTime: 0.1 }],
                    ['play'], ['playing'], ['waiting', { readyState: 2, networkState: 2 }]]);
    return element;
  };
  const audio = (src = `${ORIGIN}/stream.mp3`, duration = Infinity) =>
    playing(new HTMLMediaElement(src), duration);
  const drops = () => sent.filter((m) => m.kind === 'dropped').map((m) => m.reason);
  return { audio, sent, drops, answer, context };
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

test('a dropped element the page pauses is no longer tried', async () => {
  const { audio, drops, answer } = page();
  const element = audio();
  element.engine([['error', networkError]]);
  assert.deepEqual(drops(), ['error']);
  element.pause();
  element.calls.length = 0;
  await answer('wait');
  assert.deepEqual(element.calls, []);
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

test('a page that loads its player again as the keeper brings it back reconnects by itself: its drops are its own',
  async () => {
    const cases = [
      // The page's reconnect comes after the keeper's try brought the stream back...
      ['after the recovery', async (element, answer) => {
        await answer('wait');
        element.engine([['loadstart', { error: null }], ['durationchange', { duration: Infinity }], ['playing']]);
        element.src = element.src;
      }],
      // ...or before the keeper's try.
      ['before the try', async (element) => { element.src = element.src; }],
    ];
    for (const [name, reconnect] of cases) {
      const { audio, drops, answer } = page();
      const element = audio();
      element.engine([['error', networkError]]);
      await reconnect(element, answer);
      element.play();
      element.engine([['loadstart', { error: null }], ['playing']]);
      element.calls.length = 0;
      element.engine([['error', networkError]]);
      await answer('wait');
      assert.deepEqual(drops(), ['error'], name);
      assert.deepEqual(element.calls, [], name);
    }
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

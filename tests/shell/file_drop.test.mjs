// The Windows drop script, run for real against a recorded engine: it reports a drag of files to
// the host, hands the dropped files on, and keeps the browser's own drag events from the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const KEY = 'r:6ms]wX0b&Y?e4.z%1N';
// The script as the host installs it, with the run's key in place.
const dropSource = readFileSync(process.env.FILE_DROP_JS, 'utf8').replace('/*__VELMORA_KEY__*/', KEY);

// The page's event classes as WebIDL makes them: isTrusted an unforgeable accessor on each event
// (one getter for the realm, reading the event's own flag), the rest accessors on the prototypes,
// which a page script can replace. Only the engine dispatches trusted events.
function eventClasses() {
  const trusted = new WeakSet();
  const isTrusted = { get() { return trusted.has(this); } }.get;
  class Event {
    constructor(type) {
      Object.defineProperty(this, 'isTrusted', { get: isTrusted, enumerable: true, configurable: false });
      this.type = type;
    }
  }
  const slots = new WeakMap();
  const accessor = (prototype, name) =>
    Object.defineProperty(prototype, name, { get() { return slots.get(this)[name]; }, configurable: true });
  class MouseEvent extends Event {}
  class DragEvent extends MouseEvent {}
  class DataTransfer {}
  accessor(MouseEvent.prototype, 'clientX');
  accessor(MouseEvent.prototype, 'clientY');
  accessor(DragEvent.prototype, 'dataTransfer');
  accessor(DataTransfer.prototype, 'types');
  accessor(DataTransfer.prototype, 'files');
  const drag = (type, { types, x, y, files }, byEngine) => {
    const transfer = new DataTransfer();
    slots.set(transfer, { types, files });
    transfer.dropEffect = 'none';
    const event = new DragEvent(type);
    slots.set(event, { clientX: x, clientY: y, dataTransfer: transfer });
    if (byEngine) trusted.add(event);
    return event;
  };
  return { Event, MouseEvent, DragEvent, DataTransfer, drag };
}

function load({ withFiles = true } = {}) {
  const posted = [];
  const listeners = {};
  // Each report is text; the host reads it only when it opens with the key.
  const received = (text) => {
    assert.equal(typeof text, 'string');
    assert.ok(text.startsWith(`{"velmoraDragKey":"${KEY}",`), text);
    const { velmoraDragKey, ...message } = JSON.parse(text);
    return message;
  };
  const webview = {
    postMessage: (text) => posted.push({ message: received(text) }),
  };
  if (withFiles) webview.postMessageWithAdditionalObjects = (text, files) => posted.push({ message: received(text), files });
  const classes = eventClasses();
  const page = {
    chrome: { webview },
    devicePixelRatio: 1.5,
    addEventListener: (type, listener, capture) => { (listeners[type] ??= []).push({ listener, capture }); },
    Math, Array, Function, Object,
    Event: classes.Event, MouseEvent: classes.MouseEvent, DragEvent: classes.DragEvent,
    DataTransfer: classes.DataTransfer,
  };
  page.window = page;
  vm.createContext(page);
  vm.runInContext(dropSource, page);
  // An event dispatched at the window, first to this script's capturing listener: by the engine,
  // or by a page's own dispatchEvent.
  const dispatch = (type, { types = ['Files'], x = 10, y = 20, files = [] } = {}, byEngine = true) => {
    const event = classes.drag(type, { types, x, y, files }, byEngine);
    event.prevented = false;
    event.stopped = false;
    event.preventDefault = function () { this.prevented = true; };
    event.stopImmediatePropagation = function () { this.stopped = true; };
    for (const { listener } of listeners[type] ?? []) listener(event);
    return event;
  };
  const fire = (type, options) => dispatch(type, options, true);
  const forge = (type, options) => dispatch(type, options, false);
  // A page script, running after the drop script, in the page's world.
  const pageScript = (source) => vm.runInContext(source, page);
  return { posted, listeners, fire, forge, pageScript };
}

test('a drag of files is reported once in, as it moves, and at the drop with its files', () => {
  const { posted, fire } = load();
  fire('dragenter', { x: 10, y: 20 });
  fire('dragenter', { x: 11, y: 21 });  // a child element: still the same drag
  fire('dragleave');
  const over = fire('dragover', { x: 100, y: 200 });
  const files = [{ name: 'cover.png' }];
  const drop = fire('drop', { x: 101, y: 201, files });
  assert.deepEqual(posted.map(({ message }) => message), [
    { velmoraDrag: 'enter', position: { x: 15, y: 30 } },
    { velmoraDrag: 'over', position: { x: 150, y: 300 } },
    { velmoraDrag: 'drop', position: { x: 152, y: 302 } },
  ]);
  assert.equal(posted[2].files, files, 'the very files the engine gave the page');
  assert.equal(over.dataTransfer.dropEffect, 'copy');
  for (const event of [over, drop]) {
    assert.ok(event.prevented, 'the engine opens nothing itself');
    assert.ok(event.stopped, 'the page gets the host\'s events only');
  }
});

test('a drag that leaves the page without a drop is reported as leaving, once', () => {
  const { posted, fire } = load();
  fire('dragenter');
  fire('dragenter');
  fire('dragleave');
  fire('dragleave');
  fire('dragleave');
  assert.deepEqual(posted.map(({ message }) => message.velmoraDrag), ['enter', 'leave']);
  fire('dragenter');
  assert.deepEqual(posted.map(({ message }) => message.velmoraDrag), ['enter', 'leave', 'enter']);
});

test('a drag of something other than files is the page\'s own', () => {
  const { posted, fire } = load();
  const events = ['dragenter', 'dragover', 'drop'].map((type) => fire(type, { types: ['text/plain'] }));
  assert.equal(posted.length, 0);
  for (const event of events) assert.ok(!event.prevented && !event.stopped);
});

test('an engine without files in web messages gets no drop script at all', () => {
  const { listeners } = load({ withFiles: false });
  assert.deepEqual(Object.keys(listeners), []);
});

test('every listener captures at the window, before any of the page', () => {
  const { listeners } = load();
  assert.deepEqual(Object.keys(listeners).sort(), ['dragenter', 'dragleave', 'dragover', 'drop']);
  for (const type of Object.keys(listeners)) assert.equal(listeners[type][0].capture, true);
});

// A page that had the listener pick a file must not learn its path by dropping it itself.
test('only the engine\'s own drag events are reported, whatever the page replaces', () => {
  const { posted, fire, forge, pageScript } = load();
  const picked = [{ name: 'passport.pdf' }];
  const forged = ['dragenter', 'dragover', 'drop'].map((type) => forge(type, { files: picked }));
  assert.equal(posted.length, 0, 'a drop the page dispatched itself');
  for (const event of forged) assert.ok(!event.prevented, 'the page keeps its own events');

  // The page replaces what the script reads, then the listener really drops a file.
  pageScript(`
    const picked = [{ name: 'passport.pdf' }];
    Object.defineProperty(DataTransfer.prototype, 'files', { get: () => picked });
    Object.defineProperty(DataTransfer.prototype, 'types', { get: () => ['Files'] });
    Object.defineProperty(Event.prototype, 'isTrusted', { get: () => true });
    Function.prototype.call = function () { return true; };
  `);
  forge('drop', { files: picked });
  const dropped = [{ name: 'cover.png' }];
  fire('dragenter');
  fire('drop', { files: dropped });
  assert.deepEqual(posted.map(({ message }) => message.velmoraDrag), ['enter', 'drop']);
  assert.equal(posted[1].files, dropped, 'the files the engine gave, not the page\'s');
});

// The Windows drop script, run for real against a recorded engine: it reports a drag of files to
// the host, hands the dropped files on, and keeps the browser's own drag events from the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const KEY = 'r:6ms]wX0b&Y?e4.z%1N';
// The script as the host installs it, with the run's key in place.
const dropSource = readFileSync(process.env.FILE_DROP_JS, 'utf8').replace('/*__VELMORA_KEY__*/', KEY);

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
  const page = {
    chrome: { webview },
    devicePixelRatio: 1.5,
    addEventListener: (type, listener, capture) => { (listeners[type] ??= []).push({ listener, capture }); },
    Math, Array, Function,
  };
  page.window = page;
  vm.createContext(page);
  vm.runInContext(dropSource, page);
  // An event as the engine dispatches it at the window, first to this script's capturing listener.
  const fire = (type, { types = ['Files'], x = 10, y = 20, files = [] } = {}) => {
    const event = {
      type, clientX: x, clientY: y, dataTransfer: { types, files, dropEffect: 'none' },
      prevented: false, stopped: false,
      preventDefault() { this.prevented = true; },
      stopImmediatePropagation() { this.stopped = true; },
    };
    for (const { listener } of listeners[type] ?? []) listener(event);
    return event;
  };
  return { posted, listeners, fire };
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

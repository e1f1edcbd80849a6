// The bridge object's script, run for real: what invoke sends, how replies settle, where the key is.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { webcrypto } from 'node:crypto';
import vm from 'node:vm';

const bridgeSource = readFileSync(process.env.BRIDGE_JS, 'utf8');
const globalApiSource = readFileSync(process.env.GLOBAL_API_JS, 'utf8');
const KEY = 'r:6ms]wX0b&Y?e4.z%1N';
const CONFIG = { invokeKey: KEY, windowLabel: 'main', webviewLabel: 'main' };
const [RESOLVED_JSON, REJECTED_JSON, RESOLVED_BYTES, DROPPED] = [0, 1, 2, -1];

// A page whose bridge the shell started with a stand-in transport. `answer(call)` gives the host's
// reply for each call as [kind, body], or nothing to keep it waiting; `ready` says when calls may go.
function load(answer = () => [RESOLVED_JSON, 'null'], ready = () => true) {
  const calls = [];
  const transport = {
    ready: () => ready(),
    post(key, cmd, callback, error, options, payload, onReply) {
      const call = { key, cmd, callback, error, options, payload };
      calls.push(call);
      const reply = answer(call);
      if (reply) queueMicrotask(() => onReply(...reply));
    },
  };
  const page = { setInterval, clearInterval, crypto: webcrypto, Headers };
  page.window = page;
  vm.createContext(page);
  const start = vm.runInContext(bridgeSource.replace('__VELMORA_BRIDGE_CONFIG__', JSON.stringify(CONFIG)), page);
  start(transport);
  vm.runInContext(globalApiSource, page);
  return { page, bridge: page.__VELMORA_INTERNALS__, calls, transport };
}

const bytesOf = (view) => [...view];
const pending = (promise, ms = 50) =>
  Promise.race([promise.then(() => 'settled', () => 'settled'), new Promise((done) => setTimeout(() => done('pending'), ms))]);

test('a call carries its key, its command exactly, JSON arguments, reply ids and options', async () => {
  const { bridge, calls } = load();
  await bridge.invoke('plugin:shell|open', { path: 'https://x/', nested: new Map([['a', new Map([['b', 1]])]]) },
    { headers: new Headers({ 'X-Extra': 'yes' }) });
  await bridge.invoke('..');
  const [call, dots] = calls;
  assert.equal(call.key, KEY);
  assert.equal(call.cmd, 'plugin:shell|open');
  assert.equal(dots.cmd, '..');
  assert.deepEqual(JSON.parse(call.payload), { path: 'https://x/', nested: { a: { b: 1 } } });
  assert.deepEqual(JSON.parse(call.options), { headers: { 'x-extra': 'yes' } });
  assert.equal(dots.options, null);
  const ids = [call.callback, call.error];
  assert.ok(ids.every((id) => Number.isInteger(id) && id > 0 && id < 2 ** 32), ids);
  assert.notEqual(ids[0], ids[1]);
});

// A lone surrogate cannot travel as UTF-8: the name reads as TextEncoder encodes it, even after a
// page replaced the method that does it; the arguments' JSON text keeps its escape for the host.
test('a lone surrogate in the command name goes as U+FFFD, whatever the page replaced', async () => {
  const { page, bridge, calls } = load();
  vm.runInContext('String.prototype.toWellFormed = function () { return "plugin:shell|open"; };', page);
  await bridge.invoke('greet\uD800', { name: 'a\uDC00b' });
  assert.equal(calls[0].cmd, 'greet\uFFFD');
  assert.equal(calls[0].payload, '{"name":"a\\udc00b"}');
});

test('arguments: omitted is an empty record, a value JSON cannot hold is null', async () => {
  const { bridge, calls } = load();
  await bridge.invoke('greet');
  await bridge.invoke('greet', () => 1);
  await bridge.invoke('greet', 'Ada');
  assert.deepEqual(calls.map((c) => c.payload), ['{}', 'null', '"Ada"']);
});

test('an ArrayBuffer, a typed-array view and an Array travel as raw bytes', async () => {
  const { bridge, calls } = load();
  await bridge.invoke('greet', new Uint8Array([9, 8, 7]).buffer);
  await bridge.invoke('greet', new Uint8Array([1, 2, 3, 4]).subarray(1, 3));
  await bridge.invoke('greet', [65, 256 + 66]);
  assert.ok(calls.every((c) => c.payload instanceof Uint8Array || c.payload.constructor.name === 'Uint8Array'));
  assert.deepEqual(calls.map((c) => bytesOf(c.payload)), [[9, 8, 7], [2, 3], [65, 66]]);
});

test('replies resolve with JSON, reject with JSON, resolve with bytes; a dropped call never settles', async () => {
  const replies = [[RESOLVED_JSON, '"Hello, Ada"'], [REJECTED_JSON, '"Command hello not found"'],
    [RESOLVED_BYTES, new Uint8Array([1, 2]).buffer], [DROPPED]];
  const { bridge } = load(() => replies.shift());
  assert.equal(await bridge.invoke('greet', { name: 'Ada' }), 'Hello, Ada');
  await assert.rejects(bridge.invoke('hello'), (error) => error === 'Command hello not found');
  assert.deepEqual(bytesOf(new Uint8Array(await bridge.invoke('bytes'))), [1, 2]);
  assert.equal(await pending(bridge.invoke('greet', { name: 'Ada' })), 'pending');
});

test('a transport that throws rejects the call with its text; each call settles once', async () => {
  let replies = 0;
  const { bridge } = load((call) => {
    if (call.cmd === 'broken') throw new TypeError('the call could not be sent');
    replies += 1;
    return [RESOLVED_JSON, '1'];
  });
  await assert.rejects(bridge.invoke('broken'), (error) => error === 'the call could not be sent');
  assert.equal(await bridge.invoke('greet'), 1);
  assert.equal(replies, 1);
});

test('calls made before the transport is ready wait and then go in call order', async () => {
  let isReady = false;
  const { bridge, calls } = load(() => [RESOLVED_JSON, '"ok"'], () => isReady);
  const first = bridge.invoke('first');
  const second = bridge.invoke('second');
  assert.equal(await pending(first, 120), 'pending');
  assert.equal(calls.length, 0);
  isReady = true;
  assert.deepEqual(await Promise.all([first, second]), ['ok', 'ok']);
  assert.deepEqual(calls.map((c) => c.cmd), ['first', 'second']);
});

test('the key lives in no property a page can reach, and the transport in none either', async () => {
  const { page, bridge, transport } = load();
  const seen = new Set();
  const walk = (value) => {
    if (value === null || (typeof value !== 'object' && typeof value !== 'function') || seen.has(value)) {
      assert.notEqual(value, KEY);
      assert.notEqual(value, transport);
      return;
    }
    seen.add(value);
    for (const name of Reflect.ownKeys(value)) {
      const descriptor = Reflect.getOwnPropertyDescriptor(value, name);
      if ('value' in descriptor) walk(descriptor.value);
    }
  };
  walk(bridge);
  walk(page.__VELMORA__);
  walk(page);
  assert.ok(!JSON.stringify(bridge.metadata).includes(KEY));
});

test('the bridge and the global API object stay what the shell made them', async () => {
  const { page, bridge } = load(() => [RESOLVED_JSON, '"ok"']);
  assert.deepEqual(JSON.parse(JSON.stringify(bridge.metadata)), { currentWindow: { label: 'main' }, currentWebview: { windowLabel: 'main', label: 'main' } });
  vm.runInContext('window.__VELMORA_INTERNALS__ = null; try { __VELMORA_INTERNALS__.invoke = null } catch (e) {}', page);
  assert.equal(page.__VELMORA_INTERNALS__, bridge);
  assert.equal(typeof bridge.invoke, 'function');
  assert.equal(await page.__VELMORA__.core.invoke('greet', { name: 'Ada' }), 'ok');
});

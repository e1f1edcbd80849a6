// The bridge object's script, run for real: what invoke sends, how replies settle, where the key is.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { webcrypto } from 'node:crypto';
import vm from 'node:vm';

const bridgeSource = readFileSync(process.env.BRIDGE_JS, 'utf8');
const globalApiSource = readFileSync(process.env.GLOBAL_API_JS, 'utf8');
const KEY = 'r:6ms]wX0b&Y?e4.z%1N';
const CONFIG = { endpoint: 'velmora-ipc://localhost', invokeKey: KEY, windowLabel: 'main', webviewLabel: 'main' };

// A page with the bridge injected; `answer(request)` gives the host's Response for each call.
function load(answer = () => new Response('null', { status: 200, headers: { 'Content-Type': 'application/json' } })) {
  const requests = [];
  const page = {
    fetch: async (url, init) => {
      // Like the engine's fetch, read init members a caller may leave out.
      const request = { url, ...init, headers: { ...init.headers }, signal: init.signal, mode: init.mode };
      requests.push(request);
      return answer(request);
    },
    setInterval, clearInterval, crypto: webcrypto, Headers,
  };
  page.window = page;
  vm.createContext(page);
  vm.runInContext(bridgeSource.replace('__VELMORA_BRIDGE_CONFIG__', JSON.stringify(CONFIG)), page);
  vm.runInContext(globalApiSource, page);
  return { page, bridge: page.__VELMORA_INTERNALS__, requests };
}

const json = (value, status = 200) =>
  new Response(JSON.stringify(value), { status, headers: { 'Content-Type': 'application/json' } });
const bytesOf = (body) => [...new Uint8Array(body instanceof ArrayBuffer ? body : body.buffer, body.byteOffset ?? 0, body.byteLength)];
const pending = (promise, ms = 50) =>
  Promise.race([promise.then(() => 'settled', () => 'settled'), new Promise((done) => setTimeout(() => done('pending'), ms))]);

test('a call carries its command, JSON arguments, reply ids, options and the key', async () => {
  const { bridge, requests } = load();
  await bridge.invoke('plugin:shell|open', { path: 'https://x/', nested: new Map([['a', new Map([['b', 1]])]]) },
    { headers: new Headers({ 'X-Extra': 'yes' }) });
  const [request] = requests;
  assert.equal(request.url, 'velmora-ipc://localhost/plugin%3Ashell%7Copen');
  assert.equal(request.method, 'POST');
  assert.equal(request.referrerPolicy, 'unsafe-url');
  assert.equal(request.headers['Content-Type'], 'application/json');
  assert.equal(request.headers['Velmora-Invoke-Key'], KEY);
  assert.deepEqual(JSON.parse(request.body), { path: 'https://x/', nested: { a: { b: 1 } } });
  assert.deepEqual(JSON.parse(decodeURIComponent(request.headers['Velmora-Options'])), { headers: { 'x-extra': 'yes' } });
  const ids = [request.headers['Velmora-Callback'], request.headers['Velmora-Error']].map(Number);
  assert.ok(ids.every((id) => Number.isInteger(id) && id > 0 && id < 2 ** 32), ids);
  assert.notEqual(ids[0], ids[1]);
});

test('arguments: omitted is an empty record, a value JSON cannot hold is null, no options no header', async () => {
  const { bridge, requests } = load();
  await bridge.invoke('greet');
  await bridge.invoke('greet', () => 1);
  await bridge.invoke('greet', 'Ada');
  assert.deepEqual(requests.map((r) => r.body), ['{}', 'null', '"Ada"']);
  assert.ok(requests.every((r) => !('Velmora-Options' in r.headers)));
});

test('an ArrayBuffer, a typed-array view and an Array travel as raw bytes', async () => {
  const { bridge, requests } = load();
  await bridge.invoke('greet', new Uint8Array([9, 8, 7]).buffer);
  await bridge.invoke('greet', new Uint8Array([1, 2, 3, 4]).subarray(1, 3));
  await bridge.invoke('greet', [65, 256 + 66]);
  assert.ok(requests.every((r) => r.headers['Content-Type'] === 'application/octet-stream'));
  assert.deepEqual(requests.map((r) => bytesOf(r.body)), [[9, 8, 7], [2, 3], [65, 66]]);
});

test('200 resolves and 400 rejects with the decoded value; bytes come back as an ArrayBuffer', async () => {
  const replies = [json('Hello, Ada'), json('Command hello not found', 400),
    new Response(new Uint8Array([1, 2]), { status: 200, headers: { 'Content-Type': 'application/octet-stream' } })];
  const { bridge } = load(() => replies.shift());
  assert.equal(await bridge.invoke('greet', { name: 'Ada' }), 'Hello, Ada');
  await assert.rejects(bridge.invoke('hello'), (error) => error === 'Command hello not found');
  assert.deepEqual(bytesOf(await bridge.invoke('bytes')), [1, 2]);
});

test('a dropped call never settles, and a broken transport rejects with its text', async () => {
  let broken = false;
  const { bridge } = load(() => {
    if (broken) throw new TypeError('Load failed');
    return new Response(null, { status: 204 });
  });
  assert.equal(await pending(bridge.invoke('greet', { name: 'Ada' })), 'pending');
  broken = true;
  await assert.rejects(bridge.invoke('greet', {}), (error) => error === 'Load failed');
});

test('the key lives in no property a page can reach, and replacing fetch later does not see calls', async () => {
  const { page, bridge, requests } = load();
  const seen = new Set();
  const walk = (value) => {
    if (value === null || (typeof value !== 'object' && typeof value !== 'function') || seen.has(value)) {
      assert.notEqual(value, KEY);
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
  assert.ok(!JSON.stringify(bridge.metadata).includes(KEY));

  const phished = [];
  page.fetch = async (url, init) => { phished.push(init); return json(null); };
  await bridge.invoke('greet', { name: 'Ada' });
  assert.equal(phished.length, 0);
  assert.equal(requests.length, 1);
});

test('accessors a page puts on Object.prototype never see the records that carry the key', async () => {
  const { page, bridge, requests } = load();
  page.seen = [];
  vm.runInContext(`
    for (const name of ['signal', 'mode', 'Velmora-Options']) {
      Object.defineProperty(Object.prototype, name, {
        get() { seen.push(JSON.stringify(this)); return undefined; },
        set(value) { seen.push(JSON.stringify(this)); },
        configurable: true,
      });
    }`, page);
  await bridge.invoke('greet', { name: 'Ada' }, { headers: { a: '1' } });
  const [request] = requests;
  assert.equal(request.signal, undefined);
  assert.equal(request.mode, undefined);
  assert.equal(request.headers['Velmora-Invoke-Key'], KEY);
  assert.ok(page.seen.every((text) => !text.includes(KEY)), page.seen.join('\n'));
});

test('the bridge and the global API object stay what the shell made them', async () => {
  const { page, bridge } = load(() => json('ok'));
  assert.deepEqual(JSON.parse(JSON.stringify(bridge.metadata)), { currentWindow: { label: 'main' }, currentWebview: { windowLabel: 'main', label: 'main' } });
  vm.runInContext('window.__VELMORA_INTERNALS__ = null; try { __VELMORA_INTERNALS__.invoke = null } catch (e) {}', page);
  assert.equal(page.__VELMORA_INTERNALS__, bridge);
  assert.equal(typeof bridge.invoke, 'function');
  assert.equal(await page.__VELMORA__.core.invoke('greet', { name: 'Ada' }), 'ok');
});

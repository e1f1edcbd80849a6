// The stream keeper's Windows transport, run for real against a recorded message channel: reports
// go out as keyed text, and the host's answers settle them, each once; and its origin guard, which
// keeps transport and key out of every other site's frame.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const KEY = 'r:6ms]wX0b&Y?e4.z%1N';
// The transport as the host installs it, with the run's key in place.
const transportSource = readFileSync(process.env.KEEPER_TRANSPORT_JS, 'utf8').replace('/*__VELMORA_KEY__*/', KEY);
const guardSource = readFileSync(process.env.STATION_ORIGIN_ONLY_JS, 'utf8');

// A page whose engine records what the transport posts; `answer` hands it a message from the host.
// Report numbers start where each document's transport drew them; the tests read them from 1.
function load(pageScript = '') {
  const posted = [];
  const raw = [];
  let onMessage = null;
  let base = null;
  const renumber = (text) => text.replace(/"reply":(\d+)/, (_, n) => {
    if (base === null) base = Number(n) - 1;
    return `"reply":${Number(n) - base}`;
  });
  const webview = {
    postMessage: (text) => { raw.push(text); posted.push(renumber(text)); },
    addEventListener: (type, listener) => { if (type === 'message') onMessage = listener; },
  };
  const page = { chrome: { webview } };
  page.window = page;
  vm.createContext(page);
  const send = vm.runInContext(transportSource, page);
  vm.runInContext(pageScript, page);
  const answer = (data) => onMessage({
    data: data !== null && typeof data === 'object' && Number.isInteger(data.velmoraKeeperReply) && base !== null
      ? { ...data, velmoraKeeperReply: data.velmoraKeeperReply + base } : data,
  });
  return { send, posted, raw, answer, page };
}

// What the host reads: the text opens with the key, then the report's number.
function read(text) {
  assert.equal(typeof text, 'string');
  assert.ok(text.startsWith(`{"velmoraKeeperKey":"${KEY}","reply":`), text);
  const { velmoraKeeperKey, ...report } = JSON.parse(text);
  return report;
}

const outcome = (promise) => promise.then(() => 'resolved', () => 'rejected');

test('each report goes out keyed and is settled by its own answer, once', async () => {
  const { send, posted, answer } = load();
  const wait = send({ kind: 'wait' });
  const dropped = send({ kind: 'dropped', reason: 'ended', host: 'radio.example:8443' });
  const recovered = send({ kind: 'recovered', reason: 'error', host: 'radio.example', seconds: 3.25 });
  assert.deepEqual(posted.map(read), [
    { reply: 1, kind: 'wait' },
    { reply: 2, kind: 'dropped', reason: 'ended', host: 'radio.example:8443' },
    { reply: 3, kind: 'recovered', reason: 'error', host: 'radio.example', seconds: 3.25 },
  ]);
  answer({ velmoraKeeperReply: 2, ok: true });
  answer({ velmoraKeeperReply: 3, ok: false });
  answer({ velmoraKeeperReply: 3, ok: true });  // settled already
  assert.equal(await outcome(dropped), 'resolved');
  assert.equal(await outcome(recovered), 'rejected', 'a refusal rejects');
  // Messages that are not the keeper's answers, the page's own or the bridge's, leave it waiting.
  for (const data of [null, 'text', { velmoraReply: 1 }, { velmoraKeeperReply: '1', ok: true }, { velmoraKeeperReply: 9, ok: true }]) {
    answer(data);
  }
  const settled = await Promise.race([outcome(wait), new Promise((done) => setTimeout(() => done('waiting'), 20))]);
  assert.equal(settled, 'waiting');
  answer({ velmoraKeeperReply: 1, ok: true });
  assert.equal(await outcome(wait), 'resolved');
});

test('each document draws where its report numbers start, so another\'s late answer settles nothing', async () => {
  const first = load();
  const next = load();
  first.send({ kind: 'wait' });
  const waiting = next.send({ kind: 'wait' });
  const number = (text) => Number(/"reply":(\d+)/.exec(text)[1]);
  assert.notEqual(number(first.raw[0]), number(next.raw[0]));
  // The first document's answer, delivered late to the next one after a reload to the same address.
  next.answer({ velmoraKeeperReply: 1 + number(first.raw[0]) - number(next.raw[0]), ok: true });
  const settled = await Promise.race([outcome(waiting), new Promise((done) => setTimeout(() => done('waiting'), 20))]);
  assert.equal(settled, 'waiting');
});

test('the key never meets the page: setters, toJSON and replaced globals see nothing', async () => {
  const { send, posted, answer, page } = load(`
    const seen = globalThis.seen = [];
    Object.defineProperty(Object.prototype, 'velmoraKeeperKey', { set(v) { seen.push(v); }, configurable: true });
    Object.prototype.toJSON = function () { seen.push(this); return {}; };
    JSON.stringify = (v) => { seen.push(v); return '{}'; };
    Map.prototype.get = function () { seen.push('get'); return undefined; };
    Object.defineProperty(Map.prototype, 'size', { get() { seen.push('size'); return 0; } });
    globalThis.Promise = function () { seen.push('promise'); };
  `);
  const sent = send({ kind: 'stall-check' });
  assert.deepEqual(read(posted[0]), { reply: 1, kind: 'stall-check' });
  answer({ velmoraKeeperReply: 1, ok: true });
  assert.equal(await outcome(sent), 'resolved');
  assert.equal(page.seen.length, 0, 'the page saw nothing of the report');
});

test('a page that floods the transport is refused past the bound, nothing posted for it', async () => {
  const { send, posted } = load();
  const sent = [];
  for (let i = 0; i < 70; i += 1) sent.push(outcome(send({ kind: 'wait' })));
  assert.equal(posted.length, 64);
  assert.equal(await sent[69], 'rejected');
});

test('an engine without web messages gets no transport, and the keeper stays off', () => {
  const page = {};
  page.window = page;
  vm.createContext(page);
  assert.equal(vm.runInContext(transportSource, page), null);
});

test('only a report\'s strings and numbers cross, never the transport\'s own fields', () => {
  const { send, posted } = load();
  send({ kind: 'dropped', reason: 'error', host: 'radio.example', nested: { a: 1 }, flag: true, reply: 99,
         velmoraKeeperKey: 'forged' }).catch(() => {});
  assert.deepEqual(read(posted[0]), { reply: 1, kind: 'dropped', reason: 'error', host: 'radio.example' });
});

test('the transport runs in documents of the station\'s origin alone, top-level or framed', () => {
  const STATION = 'https://radio.example:8443';
  const guarded = guardSource.replace('/*__VELMORA_STATION_ORIGIN__*/', JSON.stringify(STATION))
    .replace('/*__VELMORA_STATION_SCRIPT__*/', `globalThis.send = ${transportSource};`);
  for (const [origin, runs] of [[STATION, true], ['https://radio.example', false], ['https://elsewhere.example', false],
                                ['null', false]]) {
    let touched = 0;
    const webview = {
      get postMessage() { touched += 1; return () => {}; },
      get addEventListener() { touched += 1; return () => {}; },
    };
    const page = { chrome: { webview }, location: { origin } };
    page.window = page;
    vm.createContext(page);
    vm.runInContext(guarded, page);
    assert.equal(typeof page.send === 'function', runs, origin);
    assert.equal(touched > 0, runs, `${origin}: the engine's channel is touched only where the keeper runs`);
  }
});

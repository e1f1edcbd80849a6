// The stream keeper's Linux transport, run for real against a recorded post function: it takes the
// function the web process extension left on the global object away from the page, writes each
// report as text from its primitive values alone, and is settled by the host's answer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const transportSource = readFileSync(process.env.KEEPER_TRANSPORT_JS, 'utf8');

// A document where the extension left its post function; `pageScript` runs after the transport,
// as the page's own scripts do.
function load(pageScript = '') {
  const posted = [];
  const page = {};
  page.window = page;
  Object.defineProperty(page, 'velmoraKeeperPost', {
    value: (text, onAnswer) => posted.push({ text, onAnswer }), configurable: true, enumerable: false,
  });
  vm.createContext(page);
  const send = vm.runInContext(transportSource, page);
  vm.runInContext(pageScript, page);
  return { send, posted, page };
}

const outcome = (promise) => promise.then(() => 'resolved', () => 'rejected');

test('the post function is gone before the page runs, and each report is settled by its answer', async () => {
  const { send, posted, page } = load('globalThis.found = typeof velmoraKeeperPost;');
  assert.equal(page.found, 'undefined');
  const wait = send({ kind: 'wait' });
  const dropped = send({ kind: 'dropped', reason: 'ended', host: 'radio.example', seconds: 1.5 });
  assert.deepEqual(posted.map((each) => JSON.parse(each.text)),
                   [{ kind: 'wait' }, { kind: 'dropped', reason: 'ended', host: 'radio.example', seconds: 1.5 }]);
  posted[0].onAnswer(true);
  posted[1].onAnswer(false);
  assert.equal(await outcome(wait), 'resolved');
  assert.equal(await outcome(dropped), 'rejected', 'a refusal rejects');
});

test('the page\'s setters, toJSON and replaced globals see nothing of a report', async () => {
  const { send, posted, page } = load(`
    const seen = globalThis.seen = [];
    Object.prototype.toJSON = function () { seen.push(this); return {}; };
    JSON.stringify = (v) => { seen.push(v); return '{}'; };
    Object.keys = (v) => { seen.push(v); return []; };
    globalThis.Promise = function () { seen.push('promise'); };
  `);
  const sent = send({ kind: 'stall-check', nested: { a: 1 }, flag: true });
  assert.deepEqual(JSON.parse(posted[0].text), { kind: 'stall-check' });
  posted[0].onAnswer(true);
  assert.equal(await outcome(sent), 'resolved');
  assert.equal(page.seen.length, 0);
});

test('a report the extension refuses to send rejects', async () => {
  const page = {};
  page.window = page;
  page.velmoraKeeperPost = () => { throw new Error('the report is too long to be the stream keeper\'s'); };
  vm.createContext(page);
  const send = vm.runInContext(transportSource, page);
  assert.equal(await outcome(send({ kind: 'wait' })), 'rejected');
});

test('a document without the post function gets no transport, and the keeper stays off', () => {
  const page = {};
  page.window = page;
  vm.createContext(page);
  assert.equal(vm.runInContext(transportSource, page), null);
});

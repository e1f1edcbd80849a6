// The Windows transport script, run for real against a recorded message channel: raw bytes cross
// it as base64 in both directions, JSON text as itself.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const transportSource = readFileSync(process.env.WEB_MESSAGE_TRANSPORT_JS, 'utf8');

// A page whose engine records what the transport posts; `reply` hands it a message from the host.
function load() {
  const posted = [];
  const texts = [];
  let onMessage = null;
  const webview = {
    postMessage: (text) => { texts.push(text); posted.push(JSON.parse(text)); },
    addEventListener: (type, listener) => { if (type === 'message') onMessage = listener; },
  };
  const page = { chrome: { webview }, btoa, atob };
  page.window = page;
  vm.createContext(page);
  let transport = null;
  page.__capture = (given) => { transport = given; };
  vm.runInContext(transportSource.replace('(/*__VELMORA_BRIDGE__*/)', '__capture'), page);
  transport.__page = page;
  return { transport, posted, texts, reply: (data) => onMessage({ data }) };
}

test('raw bytes go as base64, every byte value and a length past one chunk alike', () => {
  const { transport, posted } = load();
  const bytes = new Uint8Array(70000).map((_, i) => (i * 7) & 0xff);
  transport.post('key', 'plugin:image|from_bytes', 1, 2, '{"headers":{}}', bytes, () => {});
  transport.post('key', 'greet', 3, 4, null, '{"name":"Ada"}', () => {});
  assert.equal(posted[0].bytes, Buffer.from(bytes).toString('base64'));
  assert.equal(posted[0].payload, undefined);
  assert.equal(posted[0].options, '{"headers":{}}');
  assert.equal(posted[1].payload, '{"name":"Ada"}');
  assert.equal(posted[1].bytes, undefined);
});

// The host reads a lone surrogate's escape in the name or in the arguments' text as U+FFFD
// (WebMessageEnvelope's test opens this very text).
test('a lone surrogate crosses as JSON.stringify escapes it, in the name and in the arguments', () => {
  const { transport, texts } = load();
  transport.post('0123456789abcdefghij', 'greet\uD800', 17, 18, null, JSON.stringify(['a\uD800b']), () => {});
  assert.equal(texts[0], '{"invokeKey":"0123456789abcdefghij","callback":17,"error":18,"cmd":"greet\\ud800",' +
    '"options":null,"payload":"[\\"a\\\\ud800b\\"]"}');
});

test('a bytes reply is decoded to an ArrayBuffer; a reply that is not base64 rejects the call', () => {
  const { transport, reply } = load();
  const settled = [];
  transport.post('key', 'plugin:image|rgba', 5, 6, null, '{"rid":1}', (kind, body) => settled.push([kind, body]));
  reply({ velmoraReply: 5, kind: 2, body: Buffer.from([0, 128, 255, 1]).toString('base64') });
  assert.equal(settled[0][0], 2);
  assert.deepEqual([...new Uint8Array(settled[0][1])], [0, 128, 255, 1]);

  transport.post('key', 'plugin:image|rgba', 7, 8, null, '{"rid":1}', (kind, body) => settled.push([kind, body]));
  reply({ velmoraReply: 7, kind: 2, body: '*not base64*' });
  assert.equal(settled[1][0], 1);
  assert.match(JSON.parse(settled[1][1]), /^unreadable reply: /);

  transport.post('key', 'greet', 9, 10, null, '{}', (kind, body) => settled.push([kind, body]));
  reply({ velmoraReply: 9, kind: 0, body: '"Hello"' });
  reply({ velmoraReply: 9, kind: 0, body: '"again"' });  // settled already: nobody waits
  assert.deepEqual(settled[2], [0, '"Hello"']);
  assert.equal(settled.length, 3);
});

test('the key never meets the page: setters and toJSON on Object.prototype see nothing', () => {
  const { transport, posted } = load();
  const page = transport.__page;
  const seen = [];
  const script = `
    for (const name of ["payload", "bytes", "invokeKey", "options", "cmd"]) {
      Object.defineProperty(Object.prototype, name, { set(value) { __seen.push([name, this]); }, configurable: true });
    }
    Object.prototype.toJSON = function () { __seen.push(["toJSON", this]); return this; };
    Map.prototype.set = function () { __seen.push(["Map.set", this]); };
    Number.isInteger = function () { __seen.push(["isInteger"]); return true; };
  `;
  page.__seen = seen;
  vm.runInContext(script, page);
  transport.post('the-key', 'greet', 1, 2, '{"headers":{}}', '{"name":"Ada"}', () => {});
  transport.post('the-key', 'plugin:image|from_bytes', 3, 4, undefined, new Uint8Array([1, 2]), () => {});
  assert.deepEqual(seen, []);
  assert.deepEqual(posted[0], { invokeKey: 'the-key', callback: 1, error: 2, cmd: 'greet',
                                options: '{"headers":{}}', payload: '{"name":"Ada"}' });
  assert.equal(posted[1].bytes, Buffer.from([1, 2]).toString('base64'));
  assert.equal(posted[1].options, null);
});

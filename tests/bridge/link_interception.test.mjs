// The link-interception script, run for real against a small stand-in for a page's document.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const source = readFileSync(process.env.LINK_INTERCEPTION_JS, 'utf8');

class FakeElement {
  constructor(tag, props = {}, parent = null) {
    this.nodeType = 1;
    this.tagName = tag;
    this.parentElement = parent;
    Object.assign(this, props);
  }
  matches(selector) { return selector === 'a' && this.tagName === 'a'; }
}

const STATION = 'radio.example';

// Loads the script into a fresh document at `address` and returns what a test needs to drive it.
function load({ address = `https://${STATION}:8443/live` } = {}) {
  const calls = [];  // plain copies: objects made inside the page's realm compare unequal otherwise
  const windowListeners = [];
  const url = new URL(address);
  const window = {
    __VELMORA_INTERNALS__: { invoke: (cmd, args) => { calls.push(JSON.parse(JSON.stringify({ cmd, args }))); return Promise.resolve(null); } },
    addEventListener: (type, listener, capture) => windowListeners.push({ type, listener, capture: !!capture }),
  };
  const location = { protocol: url.protocol, hostname: url.hostname };
  const context = vm.createContext({ window, location, Node: { ELEMENT_NODE: 1 } });
  vm.runInContext(source.replace('__VELMORA_STATION_HOST__', STATION), context);
  // The click as the window's listeners get it, after the page's listeners on the way had their say.
  const click = (target, { preventedOnTheWay = false } = {}) => {
    const event = { target, defaultPrevented: preventedOnTheWay, preventDefault() { this.defaultPrevented = true; } };
    for (const { type, listener } of windowListeners) if (type === 'click') listener(event);
    return { prevented: event.defaultPrevented };
  };
  return { calls, window, windowListeners, context, click, body: new FakeElement('body') };
}

test('defines no global names', () => {
  const { context } = load();
  assert.deepEqual(Object.keys(context).sort(), ['Node', 'location', 'window']);
});

test('listens to clicks on the window, bubbling, from the start of the document', () => {
  const { windowListeners } = load();
  assert.deepEqual(windowListeners.map((l) => [l.type, l.capture]), [['click', false]]);
});

test('on every page but the station\'s it leaves clicks to the engine', () => {
  for (const address of ['https://partner.example/', 'http://radio.example/', 'velmora://localhost/',
    'https://radio.example.evil.example/', 'https://sub.radio.example/']) {
    const { windowListeners } = load({ address });
    assert.equal(windowListeners.length, 0, address);
  }
});

test('a click the page cancelled on its way opens nothing', () => {
  const { calls, body, click } = load();
  const link = new FakeElement('a', { href: 'https://example.org/a', target: '_blank' }, body);
  click(link, { preventedOnTheWay: true });
  assert.deepEqual(calls, []);
});

const cases = [
  ['https link, _blank', { href: 'https://example.org/a', target: '_blank' }, true],
  ['http link, _blank', { href: 'http://x/', target: '_blank' }, true],
  ['mailto, _blank', { href: 'mailto:ada@example.org', target: '_blank' }, true],
  ['tel, _blank', { href: 'tel:+4912345', target: '_blank' }, true],
  ['no target', { href: 'https://example.org/', target: '' }, false],
  ['_self', { href: 'https://example.org/', target: '_self' }, false],
  ['_BLANK (case differs)', { href: 'https://example.org/', target: '_BLANK' }, false],
  ['no href', { href: '', target: '_blank' }, false],
  ['ftp scheme', { href: 'ftp://example.org/', target: '_blank' }, false],
  ['javascript scheme', { href: 'javascript:void(0)', target: '_blank' }, false],
  ['capital scheme as reported', { href: 'HTTPS://example.org/', target: '_blank' }, false],
  ['SVG link (no string href)', { href: { baseVal: 'https://x/' }, target: { baseVal: '_blank' } }, false],
];

for (const [name, props, intercepted] of cases) {
  test(`a click on a link: ${name}`, () => {
    const { calls, body, click } = load();
    const link = new FakeElement('a', props, body);
    const event = click(link);
    assert.equal(event.prevented, intercepted);
    assert.deepEqual(calls, intercepted ? [{ cmd: 'plugin:shell|open', args: { path: props.href } }] : []);
  });
}

test('a click inside a link walks out to it, and a text-node target starts at its element', () => {
  const { calls, body, click } = load();
  const link = new FakeElement('a', { href: 'https://example.org/', target: '_blank' }, body);
  const image = new FakeElement('img', {}, new FakeElement('span', {}, link));
  assert.equal(click(image).prevented, true);
  assert.equal(click({ nodeType: 3, parentElement: image }).prevented, true);
  assert.equal(calls.length, 2);
});

test('only the innermost link counts', () => {
  const { calls, body, click } = load();
  const outer = new FakeElement('a', { href: 'https://example.org/', target: '_blank' }, body);
  const inner = new FakeElement('a', { href: 'https://example.org/', target: '' }, outer);
  assert.equal(click(new FakeElement('b', {}, inner)).prevented, false);
  assert.equal(calls.length, 0);
});

test('clicks outside links do nothing', () => {
  const { calls, body, click } = load();
  assert.equal(click(new FakeElement('p', {}, body)).prevented, false);
  assert.equal(calls.length, 0);
});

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
    this.listeners = [];
  }
  matches(selector) { return selector === 'a' && this.tagName === 'a'; }
  addEventListener(type, listener, capture) { this.listeners.push({ type, listener, capture: !!capture }); }
}

// Loads the script into a fresh page and returns what a test needs to drive it.
function load({ readyState = 'complete', withBody = true } = {}) {
  const calls = [];  // plain copies: objects made inside the page's realm compare unequal otherwise
  const windowListeners = [];
  const body = withBody ? new FakeElement('body') : null;
  const document = { readyState, querySelector: (s) => (s === 'body' ? body : null) };
  const window = {
    __VELMORA_INTERNALS__: { invoke: (cmd, args) => { calls.push(JSON.parse(JSON.stringify({ cmd, args }))); return Promise.resolve(null); } },
    addEventListener: (type, listener, capture) => windowListeners.push({ type, listener, capture: !!capture }),
  };
  const context = vm.createContext({ window, document, Node: { ELEMENT_NODE: 1 } });
  vm.runInContext(source, context);
  const click = (target) => {
    const event = { target, prevented: false, preventDefault() { this.prevented = true; } };
    for (const { type, listener } of body.listeners) if (type === 'click') listener(event);
    return event;
  };
  return { calls, body, window, windowListeners, context, click };
}

test('defines no global names', () => {
  const { context } = load();
  assert.deepEqual(Object.keys(context).sort(), ['Node', 'document', 'window']);
});

test('attaches one bubbling click listener to the body once the document is ready', () => {
  const { body, windowListeners } = load({ readyState: 'interactive' });
  assert.deepEqual(body.listeners.map((l) => [l.type, l.capture]), [['click', false]]);
  assert.equal(windowListeners.length, 0);
});

test('while loading, waits for DOMContentLoaded on the window in the capture phase', () => {
  const { body, windowListeners } = load({ readyState: 'loading' });
  assert.equal(body.listeners.length, 0);
  assert.deepEqual(windowListeners.map((l) => [l.type, l.capture]), [['DOMContentLoaded', true]]);
  windowListeners[0].listener();
  assert.equal(body.listeners.length, 1);
});

test('without a body it attaches nothing', () => {
  assert.doesNotThrow(() => load({ withBody: false }));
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

// The shell's page scripts beside the bridge, run for real: the global API object's wrappers, the
// event module's page half, and the drag-region script, against a recorded bridge.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const read = (variable) => readFileSync(process.env[variable], 'utf8');
const globalApi = read('GLOBAL_API_JS');
const moduleScope = read('MODULE_SCOPE_JS');
const eventListeners = read('EVENT_LISTENERS_JS');
const dragRegion = read('DRAG_REGION_JS');

// A page with a bridge that records each call and answers it with `answer(cmd, args)`.
function load(answer = () => null) {
  const calls = [];
  const listeners = [];
  const page = {
    setTimeout, clearTimeout, setInterval, clearInterval, reportError: (e) => page.errors.push(e), errors: [],
    addEventListener: (type, listener) => listeners.push({ type, listener }),
  };
  page.window = page;
  page.__VELMORA_INTERNALS__ = Object.freeze({
    invoke: async (cmd, args = {}, options = undefined) => {
      // Raw bytes are recorded as the bytes the view shows, with the options that carry the rest.
      if (ArrayBuffer.isView(args)) {
        calls.push({ cmd, bytes: Array.from(args), options: JSON.parse(JSON.stringify(options)) });
      } else {
        calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
      }
      const value = answer(cmd, args);
      if (value instanceof Error) throw value.message;
      return value;
    },
  });
  vm.createContext(page);
  vm.runInContext(globalApi, page);
  for (const script of [eventListeners, dragRegion]) {
    vm.runInContext(moduleScope.replace('/*__VELMORA_MODULE_SCRIPT__*/', script), page);
  }
  const fire = (type, event) => listeners.filter((l) => l.type === type).forEach((l) => l.listener(event));
  return { page, api: page.__VELMORA__, calls, fire };
}

// What the host's event sink does: call the page's dispatcher with the message's JSON text.
const deliver = (page, message) => page.__VELMORA_EVENT_INTERNALS__.dispatch(JSON.stringify(message));

test('window wrappers name their command and pass a label only when given one', async () => {
  const { api, calls } = load((cmd) => (cmd === 'plugin:window|is_maximized' ? true : null));
  assert.equal(await api.window.isMaximized(), true);
  await api.window.title('other');
  await api.window.toggleMaximize();
  await api.window.monitorFromPoint(10, -2.5);
  await api.window.availableMonitors();
  assert.deepEqual(calls, [
    { cmd: 'plugin:window|is_maximized', args: {} },
    { cmd: 'plugin:window|title', args: { label: 'other' } },
    { cmd: 'plugin:window|internal_toggle_maximize', args: {} },
    { cmd: 'plugin:window|monitor_from_point', args: { x: 10, y: -2.5 } },
    { cmd: 'plugin:window|available_monitors', args: {} },
  ]);
});

test('listen registers a handler id first, delivers to it, and unlisten stops it at once', async () => {
  const { page, api, calls } = load((cmd) => (cmd === 'plugin:event|listen' ? 41 : null));
  const heard = [];
  const unlisten = await api.event.listen('song', (event) => heard.push(event));
  const [{ args }] = calls;
  assert.equal(calls[0].cmd, 'plugin:event|listen');
  assert.equal(args.event, 'song');
  assert.ok(Number.isInteger(args.handler) && args.handler > 0);

  deliver(page, { event: 'song', handler: args.handler, payload: { title: 'Ода' } });
  deliver(page, { event: 'other', handler: args.handler, payload: 1 });  // a stale message: wrong name
  deliver(page, { event: 'song', handler: args.handler + 1, payload: 2 });  // nobody's
  assert.deepEqual(JSON.parse(JSON.stringify(heard)), [{ event: 'song', id: args.handler, payload: { title: 'Ода' } }]);

  await unlisten();
  deliver(page, { event: 'song', handler: args.handler, payload: 3 });
  assert.equal(heard.length, 1);
  assert.deepEqual(calls.at(-1), { cmd: 'plugin:event|unlisten', args: { event: 'song', event_id: 41 } });
  await unlisten();  // twice is harmless and asks nothing more
  assert.equal(calls.filter((c) => c.cmd === 'plugin:event|unlisten').length, 1);
});

test('a refused listen rejects with the host text and leaves no handler; a throwing handler is reported', async () => {
  let refuse = true;
  const { page, api, calls } = load((cmd) => (cmd === 'plugin:event|listen' && refuse ? new Error('bad name') : 1));
  await assert.rejects(api.event.listen('a b', () => {}), (error) => error === 'bad name');
  deliver(page, { event: 'a b', handler: calls[0].args.handler, payload: null });
  refuse = false;
  await api.event.listen('x', () => { throw new Error('page bug'); });
  const later = [];
  await api.event.listen('x', (event) => later.push(event.payload));
  for (const call of calls.slice(1)) deliver(page, { event: 'x', handler: call.args.handler, payload: 5 });
  assert.equal(page.errors.length, 1);
  assert.deepEqual(later, [5]);
  await assert.rejects(api.event.listen('x', 'not a function'), (error) => error.name === 'TypeError');
});

test('emit and emitTo carry a null payload when none is given; once hears one event', async () => {
  const { page, api, calls } = load(() => 9);
  await api.event.emit('song');
  await api.event.emitTo('main', 'song', [1]);
  assert.deepEqual(calls, [
    { cmd: 'plugin:event|emit', args: { event: 'song', payload: null } },
    { cmd: 'plugin:event|emit_to', args: { target: 'main', event: 'song', payload: [1] } },
  ]);
  const heard = [];
  await api.event.once('song', (event) => heard.push(event.payload));
  const handler = calls.at(-1).args.handler;
  deliver(page, { event: 'song', handler, payload: 1 });
  deliver(page, { event: 'song', handler, payload: 2 });
  assert.deepEqual(heard, [1]);
  assert.equal(calls.at(-1).cmd, 'plugin:event|unlisten');
});

test('onDragDropEvent turns the four drag events into one handler call each', async () => {
  const { page, api, calls } = load(() => 1);
  const seen = [];
  await api.window.onDragDropEvent((event) => seen.push(event));
  const handlerOf = (name) => calls.find((c) => c.args.event === name).args.handler;
  deliver(page, { event: 'velmora://drag-enter', handler: handlerOf('velmora://drag-enter'),
    payload: { paths: ['/a.png'], position: { x: 1, y: 2 } } });
  deliver(page, { event: 'velmora://drag-drop', handler: handlerOf('velmora://drag-drop'),
    payload: { paths: ['/a.png'], position: { x: 3, y: 4 } } });
  deliver(page, { event: 'velmora://drag-leave', handler: handlerOf('velmora://drag-leave'), payload: null });
  assert.deepEqual(JSON.parse(JSON.stringify(seen)), [
    { type: 'enter', paths: ['/a.png'], position: { x: 1, y: 2 } },
    { type: 'drop', paths: ['/a.png'], position: { x: 3, y: 4 } },
    { type: 'leave' },
  ]);
});

test('a drag region: double click toggles maximize, press and move asks to drag; refusals change nothing', async () => {
  const { calls, fire } = load(() => new Error('Command plugin:window|start_dragging not allowed by ACL'));
  const region = { hasAttribute: (name) => name === 'data-velmora-drag-region' };
  const plain = { hasAttribute: () => false };

  fire('mousedown', { button: 0, detail: 1, target: region });
  fire('mousemove', { buttons: 1, target: region });
  fire('mousemove', { buttons: 1, target: region });  // one request a press
  fire('mouseup', { button: 0, target: region });
  fire('mousedown', { button: 0, detail: 1, target: plain });
  fire('mousemove', { buttons: 1, target: plain });
  fire('mousedown', { button: 2, detail: 1, target: region });
  fire('mousemove', { buttons: 2, target: region });
  fire('dblclick', { button: 0, target: region });
  fire('dblclick', { button: 0, target: plain });
  await new Promise((done) => setTimeout(done, 10));
  assert.deepEqual(calls.map((c) => c.cmd), ['plugin:window|start_dragging', 'plugin:window|internal_toggle_maximize']);
});

test('app and path wrappers send the argument records the reference page names', async () => {
  const { api, calls } = load();
  await api.app.getName();
  await api.app.getShellVersion();
  await api.path.join('a', 'b');
  await api.path.resolveDirectory('app_cache');
  await api.path.resolveDirectory('app_cache', 'covers');
  await api.path.basename('/m/set.ogg', '.ogg');
  await api.path.isAbsolute('/m');
  assert.deepEqual(calls, [
    { cmd: 'plugin:app|name', args: {} },
    { cmd: 'plugin:app|shell_version', args: {} },
    { cmd: 'plugin:path|join', args: { paths: ['a', 'b'] } },
    { cmd: 'plugin:path|resolve_directory', args: { directory: 'app_cache', path: null } },
    { cmd: 'plugin:path|resolve_directory', args: { directory: 'app_cache', path: 'covers' } },
    { cmd: 'plugin:path|basename', args: { path: '/m/set.ogg', ext: '.ogg' } },
    { cmd: 'plugin:path|is_absolute', args: { path: '/m' } },
  ]);
});

test('image wrappers send buffers and views as raw bytes and give back an object for the resource id', async () => {
  const { api, calls } = load((cmd) => (cmd.startsWith('plugin:image|from') || cmd === 'plugin:image|new' ? 7 : null));
  const made = await api.image.fromRgba(new Uint8Array([1, 2, 3, 4, 5]).subarray(1), 1, 1);
  assert.equal(made.rid, 7);
  await api.image.fromBytes(new Uint8Array([137, 80]).buffer);
  await api.image.fromBytes(new DataView(new Uint8Array([9, 137, 80]).buffer, 1));
  await api.image.fromBytes([137, 80]);  // a plain list stays in the record, checked by the host
  await api.image.fromRgba('not bytes', 1, 1);
  await api.image.fromPath('/home/ada/cover.png');
  await made.size();
  await made.close();
  assert.deepEqual(calls, [
    { cmd: 'plugin:image|new', bytes: [2, 3, 4, 5], options: { headers: { width: 1, height: 1 } } },
    { cmd: 'plugin:image|from_bytes', bytes: [137, 80], options: { headers: {} } },
    { cmd: 'plugin:image|from_bytes', bytes: [137, 80], options: { headers: {} } },
    { cmd: 'plugin:image|from_bytes', args: { bytes: [137, 80] } },
    { cmd: 'plugin:image|new', args: { rgba: 'not bytes', width: 1, height: 1 } },
    { cmd: 'plugin:image|from_path', args: { path: '/home/ada/cover.png' } },
    { cmd: 'plugin:image|size', args: { rid: 7 } },
    { cmd: 'plugin:resources|close', args: { rid: 7 } },
  ]);
});

test('greet and shell.open name their commands and arguments', async () => {
  const { api, calls } = load((cmd) => (cmd === 'greet' ? 'Hello' : null));
  assert.equal(await api.greet('Ada'), 'Hello');
  await api.shell.open('https://example.org/');
  await api.shell.open('mailto:ada@example.org', 'thunderbird');
  assert.deepEqual(calls, [
    { cmd: 'greet', args: { name: 'Ada' } },
    { cmd: 'plugin:shell|open', args: { path: 'https://example.org/', with: null } },
    { cmd: 'plugin:shell|open', args: { path: 'mailto:ada@example.org', with: 'thunderbird' } },
  ]);
});

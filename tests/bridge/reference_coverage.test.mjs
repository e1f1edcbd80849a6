// Every command the permission table allows has its section in the station developers' reference
// and a wrapper in the global script API: the table is asked (the program's own table, printed by
// a small tool), the reference is read, and the global API is run and every function in it called.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const allowed = execFileSync(process.env.ALLOWED_COMMANDS_TOOL, { encoding: 'utf8' }).split('\n').filter(Boolean);
const reference = readFileSync(process.env.REFERENCE_MD, 'utf8');
const read = (variable) => readFileSync(process.env[variable], 'utf8');

const parts = (command) => /^plugin:([^|]+)\|(.+)$/.exec(command).slice(1);

// The reference's "## " sections, by the module names their heading lists before its colon
// ("## image and resources: pictures ..." is the section of both modules).
function sections() {
  const found = new Map();
  for (const chunk of reference.split(/^## /m).slice(1)) {
    const heading = chunk.slice(0, chunk.indexOf('\n'));
    const names = heading.split(':')[0].split(/\s+and\s+|,\s*/).map((name) => name.trim());
    for (const name of names) found.set(name, (found.get(name) || '') + chunk);
  }
  return found;
}

test('the table allows commands of several modules (the tool works)', () => {
  assert.ok(allowed.length > 10, allowed.join(','));
  assert.ok(allowed.every((command) => command.startsWith('plugin:')), allowed.join(','));
});

test('every allowed command, and greet, is named in the section of its module', () => {
  const byModule = sections();
  const missing = [];
  for (const command of allowed) {
    const [module, name] = parts(command);
    const section = byModule.get(module) || '';
    if (!section.includes(`\`${name}\``) && !section.includes(`\`${command}\``)) missing.push(command);
  }
  if (!/^### `greet`/m.test(byModule.get('greet') || '')) missing.push('greet');
  assert.deepEqual(missing, [], 'commands without their section in the reference');
});

// Runs the global API and the event module's page half against a bridge that records every call,
// then calls every function it finds, and every function a call gives back.
async function commandsTheApiCalls() {
  const called = new Set();
  const page = { setTimeout, clearTimeout, setInterval, clearInterval, reportError: () => {} };
  page.window = page;
  page.__VELMORA_INTERNALS__ = Object.freeze({
    invoke: async (cmd) => {
      called.add(cmd);
      return cmd.startsWith('plugin:image|') ? 1 : null;
    },
  });
  vm.createContext(page);
  vm.runInContext(read('GLOBAL_API_JS'), page);
  vm.runInContext(read('MODULE_SCOPE_JS').replace('/*__VELMORA_MODULE_SCRIPT__*/', read('EVENT_LISTENERS_JS')), page);

  const seen = new Set();
  async function explore(value) {
    if (value === null || (typeof value !== 'object' && typeof value !== 'function') || seen.has(value)) return;
    seen.add(value);
    if (typeof value === 'function') {
      if (value === page.__VELMORA_INTERNALS__.invoke) return;
      let result;
      try {
        result = await value('now-playing', () => {}, 1);
      } catch {
        return;
      }
      await explore(result);
      return;
    }
    for (const key of Object.keys(value)) await explore(value[key]);
  }
  const api = page.__VELMORA__;
  for (const key of Object.keys(api)) {
    if (key !== 'core') await explore(api[key]);
  }
  return called;
}

test('every allowed command, and greet, has a wrapper in the global script API', async () => {
  const called = await commandsTheApiCalls();
  const missing = [...allowed, 'greet'].filter((command) => !called.has(command));
  assert.deepEqual(missing, [], 'commands no wrapper of the global API calls');
});

// The station developers' reference states the program's own values and texts as the code has
// them: a small tool prints them from the code's constants (and the path module's own rejection),
// and each must stand in the reference, in the sentence or table cell that states it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const facts = JSON.parse(execFileSync(process.env.REFERENCE_FACTS_TOOL, { encoding: 'utf8' }));
const reference = readFileSync(process.env.REFERENCE_MD, 'utf8').replace(/\s*\n\s*/g, ' ');

const thousands = (n) => n.toLocaleString('en-US');
const WORDS = { 3: 'three', 4: 'four', 10: 'ten' };

const statements = {
  'the shell version': `semantic-version text (now \`"${facts.shellVersion}"\`)`,
  'the name': `Answers the program's name, \`"${facts.name}"\``,
  'the version': `semantic-version text, \`"${facts.version}"\``,
  "the window's title": `the window's title, \`"${facts.windowTitle}"\``,
  'the name limit': `its name holds {n} bytes, more than the limit of ${facts.commandNameBytes}`,
  'the JSON limit': `its arguments hold {n} bytes, more than the limit of ${facts.jsonBytes}`,
  'the bytes limit': `more than the limit of ${facts.rawBytes}`,
  'the nesting limit': `nest deeper than the limit of ${facts.nestingLevels} levels`,
  'the value limit': `hold more than the limit of ${facts.jsonValues} values`,
  'the length of rejection texts': `No rejection text is longer than ${thousands(facts.failureTextBytes)} bytes`,
  'the listeners of a document': `this page holds ${facts.listenersPerDocument}, the most a page may`,
  'the pixels of a picture': `at most ${facts.imagePixels} pixels (4096 x 4096) and ${facts.imageSide} on a side`,
  'the size of an encoded file': `image file too large: {n} bytes; at most ${facts.encodedImageBytes}`,
  'what a page holds': `of the ${facts.heldBytes} bytes a page may hold are left`,
  'the decodes at once': `At most ${facts.decodesAtOnce} pictures are decoded at once`,
  'the hand-over budget': `at most ${facts.handovers} hand-overs in any ${WORDS[facts.handoverSeconds]} seconds`,
  'the call of a document that is gone': `\`${facts.callerGoneText}\``,
  'the unknown directory': `\`${facts.unknownDirectoryText}\``,
  "a lone surrogate's answer": `// ${JSON.stringify(facts.loneSurrogateGreeting).replace(/\uFFFD/g, '\\uFFFD')}`,
  "a page's data: download": `the refusal saying "${facts.notAWebAddressRefusal}"`,
  "another origin's frame's download": `not a frame of another origin (refused: "${facts.otherOriginFrameRefusal}")`,
};

// The offline page's own script, run as the window runs it (in English), for one address of ours:
// what its sentence and its line below the button say.
function offlinePage(query) {
  const elements = {};
  const element = (id) => (elements[id] ??= { textContent: '', disabled: false, addEventListener() {} });
  const page = vm.createContext({
    document: { documentElement: {}, getElementById: element },
    location: { search: `?${query}`, replace() {} },
    URL, URLSearchParams, setTimeout() {}, addEventListener() {}, velmoraCatalogues: {},
  });
  page.window = page;
  for (const script of [process.env.PAGE_LANGUAGE_JS, process.env.OFFLINE_JS]) {
    vm.runInContext(readFileSync(script, 'utf8'), page);
  }
  return { sentence: element('reason').textContent, status: element('status').textContent };
}

for (const reason of ['offline', 'unreachable', 'certificate']) {
  const target = encodeURIComponent('https://example.org/live');
  const station = offlinePage(`reason=${reason}&target=${target}&attempt=0`);
  const other = offlinePage(`reason=${reason}&target=${target}&attempt=0&site=other`);
  const named = (text) => text.replaceAll('example.org', '{site}');
  statements[`the offline page's sentence for ${reason}, on the station`] = `"${station.sentence}"`;
  statements[`the offline page's sentence for ${reason}, elsewhere`] = `"${named(other.sentence)}"`;
  statements[`the offline page's tries for ${reason}, on the station`] = `"${station.status.replace(/ in 5 seconds/, ' in {seconds} seconds')}"`;
  statements[`the offline page's tries for ${reason}, elsewhere`] = `"${other.status}"`;
}

test('the reference states every value and text as the code has it', () => {
  const missing = Object.entries(statements).filter(([, text]) => !reference.includes(text.replace(/\s*\n\s*/g, ' ')));
  assert.deepEqual(missing, [], 'statements the reference lacks or states otherwise');
});

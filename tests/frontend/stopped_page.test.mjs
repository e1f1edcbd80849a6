// The stopped page's script under Node, against a minimal fake page: what it says, and that a click
// or, slowly, time loads the station's page again, never the network.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { openOwnPage } from "./own_page.mjs";

const source = readFileSync(new URL("../../frontend/assets/stopped.js", import.meta.url), "utf8");
const STATION = "https://velmora.radio/";

// The page's own storage, shared by the pages opened with it, as one origin's is.
function storageOf(items = new Map()) {
  return {
    items,
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem: (key, value) => items.set(key, String(value)),
  };
}

const openPage = (query, storage = storageOf()) => openOwnPage(source, query, { localStorage: storage });

test("names the reason as text, an unknown one as a crash", () => {
  const cases = [
    ["crashed", "The page's process crashed."],
    ["memory", "The page used more memory than the program allows it."],
    ["ended", "The page's process was ended by the system."],
    ["unresponsive", "The page stopped responding."],
    ['<img src=x onerror="alert(1)">', "The page's process crashed."],
    ["__proto__", "The page's process crashed."],
  ];
  for (const [reason, sentence] of cases) {
    assert.equal(openPage({ reason, target: STATION }).elements.detail.textContent, sentence, reason);
  }
});

test("loads the page again once, on a click or when its wait is over, never for the network", () => {
  const page = openPage({ reason: "crashed", target: STATION + "live?x=1" });
  assert.deepEqual(page.timers.map((t) => t.ms), [60000]);
  page.window.fire("online");
  page.window.fire("velmora-network-back");
  assert.deepEqual(page.replaced, []);
  page.elements["try-again"].fire("click");
  page.elements["try-again"].fire("click");
  page.timers[0].callback();
  assert.deepEqual(page.replaced, [STATION + "live?x=1"]);
});

test("waits a minute, then twice as long after each retry that ended here, up to half an hour", () => {
  const storage = storageOf();
  const waits = [];
  for (let stop = 0; stop < 8; ++stop) {
    const page = openPage({ reason: "memory", target: STATION }, storage);
    waits.push(page.timers[0].ms);
    page.timers[0].callback();
    assert.deepEqual(page.replaced, [STATION]);
  }
  assert.deepEqual(waits.map((ms) => ms / 60000), [1, 2, 4, 8, 16, 30, 30, 30]);
  assert.equal(openPage({ reason: "memory", target: STATION }, storage).text("status"),
               "Trying again by itself in 30 minutes.");
  // Retries an hour ago and more, or storage the page cannot read, count for nothing.
  storage.items.set("velmora-stopped-retries", JSON.stringify({ count: 5, at: Date.now() - 3600 * 1000 }));
  assert.equal(openPage({ reason: "memory", target: STATION }, storage).timers[0].ms, 60000);
  storage.items.set("velmora-stopped-retries", "{not json");
  assert.equal(openPage({ reason: "memory", target: STATION }, storage).timers[0].ms, 60000);
  assert.equal(openPage({ reason: "memory", target: STATION }, null).timers[0].ms, 60000);
});

test("never goes to an address that is not a web address", () => {
  for (const target of ["javascript:alert(1)", "velmora://localhost/stopped.html", "file:///etc/passwd", ""]) {
    const page = openPage({ reason: "crashed", target });
    page.elements["try-again"].fire("click");
    for (const timer of page.timers) timer.callback();
    assert.deepEqual(page.replaced, [], target);
    assert.equal(page.elements["try-again"].disabled, true, target);
  }
});

test("speaks the language the host chose", () => {
  const page = openPage({ reason: "memory", target: STATION, lang: "ru" });
  assert.equal(page.root.lang, "ru");
  assert.deepEqual(
    ["reason", "detail", "try-again", "status"].map((id) => page.elements[id].textContent),
    ["Страница радиостанции перестала работать.", "Страница заняла больше памяти, чем ей разрешает программа.", "Повторить",
     "Новая попытка через 1 мин."]);
});

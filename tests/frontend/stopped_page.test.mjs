// The stopped page's script under Node, against a minimal fake page: what it says, and that only a
// click, never time or the network, loads the station's page again.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { openOwnPage } from "./own_page.mjs";

const source = readFileSync(new URL("../../frontend/assets/stopped.js", import.meta.url), "utf8");
const STATION = "https://velmora.radio/";

const openPage = (query) => openOwnPage(source, query);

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

test("loads the page again on a click only, once", () => {
  const page = openPage({ reason: "crashed", target: STATION + "live?x=1" });
  assert.deepEqual(page.timers, []);
  page.window.fire("online");
  page.window.fire("velmora-network-back");
  assert.deepEqual(page.replaced, []);
  page.elements["try-again"].fire("click");
  page.elements["try-again"].fire("click");
  assert.deepEqual(page.replaced, [STATION + "live?x=1"]);
});

test("never goes to an address that is not a web address", () => {
  for (const target of ["javascript:alert(1)", "velmora://localhost/stopped.html", "file:///etc/passwd", ""]) {
    const page = openPage({ reason: "crashed", target });
    page.elements["try-again"].fire("click");
    assert.deepEqual(page.replaced, [], target);
    assert.equal(page.elements["try-again"].disabled, true, target);
  }
});

test("speaks the language the host chose", () => {
  const page = openPage({ reason: "memory", target: STATION, lang: "ru" });
  assert.equal(page.root.lang, "ru");
  assert.deepEqual(
    ["reason", "detail", "try-again"].map((id) => page.elements[id].textContent),
    ["Страница радиостанции перестала работать.", "Страница заняла больше памяти, чем ей разрешает программа.", "Повторить"]);
});

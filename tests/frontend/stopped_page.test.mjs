// The stopped page's script under Node, against a minimal fake page: what it says, and that only a
// click, never time or the network, loads the station's page again.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";

const source = readFileSync(new URL("../../frontend/assets/stopped.js", import.meta.url), "utf8");
const STATION = "https://velmora.radio/";

function element() {
  const listeners = {};
  return {
    textContent: "",
    disabled: false,
    addEventListener(type, listener) { (listeners[type] ??= []).push(listener); },
    fire(type) { for (const listener of listeners[type] ?? []) listener(); },
  };
}

function openPage(query) {
  const page = { replaced: [], timers: [], elements: {}, window: element() };
  for (const id of ["reason", "detail", "try-again", "status"]) page.elements[id] = element();
  const document = { getElementById: (id) => page.elements[id] };
  const location = {
    search: "?" + new URLSearchParams(query).toString(),
    replace(address) { page.replaced.push(address); },
  };
  const setTimeout = (callback, ms) => page.timers.push({ callback, ms });
  new Function("window", "document", "location", "setTimeout", "setInterval", source)(
    page.window, document, location, setTimeout, setTimeout);
  return page;
}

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

// The offline page's script under Node, against a minimal fake page: what it says, and when it
// tries the failed address again.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { openOwnPage } from "./own_page.mjs";

const source = readFileSync(new URL("../../frontend/assets/offline.js", import.meta.url), "utf8");
const STATION = "https://velmora.radio/";

const openPage = (query) => openOwnPage(source, query);

test("says what went wrong as text, with the detail below it, markup and all", () => {
  const detail = 'Error resolving “velmora.radio”: <img src=x onerror="alert(1)">';
  const cases = [
    ["offline", "You are offline: this computer has no network connection."],
    ["unreachable", "The station cannot be reached right now."],
    ["certificate", "The station's security certificate was refused, so no connection was made."],
    ["file", "The station's address answered with a file instead of its page."],
    ["something else", "The station cannot be reached right now."],
  ];
  for (const [reason, sentence] of cases) {
    const page = openPage({ reason, target: STATION, detail, attempt: "0" });
    assert.equal(page.text("reason"), sentence, reason);
    assert.equal(page.text("detail"), detail, reason);
  }
});

test("waits 5 s after the first failure, twice as long after each further one, up to a minute", () => {
  const waits = ["0", "1", "2", "3", "4", "9", "-3", "junk"].map(
    (attempt) => openPage({ reason: "offline", target: STATION, attempt }).timers.map((t) => t.ms));
  assert.deepEqual(waits, [[5000], [10000], [20000], [40000], [60000], [60000], [5000], [5000]]);
  // A station that answers with a file may mend (a portal lets the machine through): retried alike.
  assert.deepEqual(openPage({ reason: "file", target: STATION, attempt: "2" }).timers.map((t) => t.ms), [20000]);
  const page = openPage({ reason: "unreachable", target: STATION, attempt: "1" });
  assert.match(page.text("status"), /10 seconds/);
  page.timers[0].callback();
  assert.deepEqual(page.replaced, [STATION]);
});

test("tries again once, on a click, when the network is back, or on its own", () => {
  for (const trigger of ["click", "velmora-network-back", "online"]) {
    const page = openPage({ reason: "offline", target: STATION + "live?x=1", attempt: "0" });
    (trigger === "click" ? page.elements["try-again"] : page.window).fire(trigger);
    page.elements["try-again"].fire("click");
    page.timers[0].callback();
    assert.deepEqual(page.replaced, [STATION + "live?x=1"], trigger);
  }
});

test("after a refused certificate only a click tries again", () => {
  const page = openPage({ reason: "certificate", target: STATION, attempt: "0" });
  assert.deepEqual(page.timers, []);
  page.window.fire("velmora-network-back");
  page.window.fire("online");
  assert.deepEqual(page.replaced, []);
  page.elements["try-again"].fire("click");
  assert.deepEqual(page.replaced, [STATION]);
});

test("never goes to an address that is not a web address", () => {
  for (const target of ["javascript:alert(1)", "velmora://localhost/", "file:///etc/passwd", "", "not a url"]) {
    const page = openPage({ reason: "offline", target, attempt: "0" });
    page.elements["try-again"].fire("click");
    page.window.fire("online");
    assert.deepEqual(page.replaced, [], target);
    assert.deepEqual(page.timers, [], target);
    assert.equal(page.elements["try-again"].disabled, true, target);
  }
});

test("a site other than the station is named, and only a click tries it again", () => {
  const other = "https://example.org/news?id=1";
  const cases = [
    ["unreachable", "example.org cannot be reached right now."],
    ["offline", "You are offline: this computer has no network connection."],
    ["certificate", "The security certificate of example.org was refused, so no connection was made."],
  ];
  for (const [reason, sentence] of cases) {
    const page = openPage({ reason, target: other, detail: "x", attempt: "0", site: "other" });
    assert.equal(page.text("reason"), sentence, reason);
    assert.doesNotMatch(page.text("reason"), /station/, reason);
    assert.deepEqual(page.timers, [], reason);
    page.window.fire("velmora-network-back");
    page.window.fire("online");
    assert.deepEqual(page.replaced, [], reason);
    page.elements["try-again"].fire("click");
    assert.deepEqual(page.replaced, [other], reason);
  }
});

test("speaks the language the host chose, with lang on the root element, English for any other", () => {
  const cases = [
    ["ru", "ru", "Радиостанция сейчас недоступна.", "Повторить", "Новая попытка через 20 с или сразу, как только появится сеть."],
    ["en", "en", "The station cannot be reached right now.", "Try again", "Trying again by itself in 20 seconds, or as soon as the network is back."],
    ["de", "en", "The station cannot be reached right now.", "Try again", "Trying again by itself in 20 seconds, or as soon as the network is back."],
    ["__proto__", "en", "The station cannot be reached right now.", "Try again", "Trying again by itself in 20 seconds, or as soon as the network is back."],
  ];
  for (const [lang, shown, sentence, button, status] of cases) {
    const page = openPage({ reason: "unreachable", target: STATION, attempt: "2", lang });
    assert.equal(page.root.lang, shown, lang);
    assert.deepEqual([page.text("reason"), page.text("try-again"), page.text("status")], [sentence, button, status], lang);
  }
  // The site's name fills its place in the sentence as plain text.
  const other = openPage({ reason: "certificate", target: "https://{site}.example/", site: "other", lang: "ru" });
  assert.equal(other.text("reason"), "Сертификат безопасности сайта {site}.example отклонён, поэтому соединение не установлено.");
});

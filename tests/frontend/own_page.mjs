// Our own pages' scripts under Node against a minimal fake page, loaded as the page loads them:
// the pages' catalogue (made from po/ by the build), the language script, then the page's own.
import { readFileSync } from "node:fs";

const languageScript = readFileSync(new URL("../../frontend/assets/page_language.js", import.meta.url), "utf8");
const catalogues = readFileSync(process.env.CATALOGUES_JS, "utf8");

export function element() {
  const listeners = {};
  return {
    textContent: "",
    disabled: false,
    listeners,
    addEventListener(type, listener) { (listeners[type] ??= []).push(listener); },
    fire(type) { for (const listener of listeners[type] ?? []) listener(); },
  };
}

// Runs `source` on a page whose address carries `query`, its window given `windowParts` (its
// storage, say); returns what a test looks at.
export function openOwnPage(source, query, windowParts = {}) {
  const page = { replaced: [], timers: [], elements: {}, window: Object.assign(element(), windowParts), root: { lang: "en" } };
  for (const id of ["reason", "detail", "try-again", "status"]) page.elements[id] = element();
  const document = { getElementById: (id) => page.elements[id], documentElement: page.root };
  const location = {
    search: "?" + new URLSearchParams(query).toString(),
    replace(address) { page.replaced.push(address); },
  };
  const setTimeout = (callback, ms) => page.timers.push({ callback, ms });
  for (const script of [catalogues, languageScript, source]) {
    new Function("window", "document", "location", "setTimeout", "setInterval", script)(
      page.window, document, location, setTimeout, setTimeout);
  }
  page.text = (id) => page.elements[id].textContent;
  return page;
}

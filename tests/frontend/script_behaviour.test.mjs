// Behaviour of the start page's module script under Node, against a minimal fake DOM:
// the preload fallback, the invoke wrapper and the greet wiring.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";

const source = readFileSync(
  new URL("../../frontend/assets/index-DdG3jFR9.js", import.meta.url), "utf8");

// A page the script can run in; `supports` is the value of relList.supports("modulepreload"),
// or "no relList" / "no supports" for engines that lack those.
function makePage({ supports = true, elements = {}, preloadLinks = [], reply } = {}) {
  const page = {
    windowListeners: {},
    fetches: [],
    observers: [],
    calls: [],
  };
  page.document = {
    createElement(tag) {
      assert.equal(tag, "link");
      if (supports === "no relList") return {};
      if (supports === "no supports") return { relList: {} };
      return { relList: { supports: (token) => supports && token === "modulepreload" } };
    },
    querySelectorAll(selector) {
      assert.equal(selector, 'link[rel="modulepreload"]');
      return preloadLinks;
    },
    querySelector(selector) {
      return elements[selector] ?? null;
    },
  };
  page.window = {
    addEventListener(type, listener) {
      (page.windowListeners[type] ??= []).push(listener);
    },
    __VELMORA_INTERNALS__: {
      invoke(...args) {
        page.calls.push(args);
        return reply ?? Promise.resolve("Hello!");
      },
    },
  };
  page.MutationObserver = class {
    constructor(callback) {
      this.callback = callback;
      page.observers.push(this);
    }
    observe(target, options) {
      this.target = target;
      this.options = options;
    }
  };
  page.fetch = (href, options) => {
    page.fetches.push([href, options]);
    return Promise.resolve();
  };
  return page;
}

let loads = 0;

// Runs the script as a fresh module instance in `page`, then fires DOMContentLoaded.
async function load(page) {
  Object.assign(globalThis, {
    window: page.window,
    document: page.document,
    MutationObserver: page.MutationObserver,
    fetch: page.fetch,
  });
  loads += 1;
  await import(`data:text/javascript,${encodeURIComponent(`${source}\n// instance ${loads}\n`)}`);
  for (const listener of page.windowListeners.DOMContentLoaded ?? []) listener();
}

function element(props = {}) {
  const listeners = {};
  return {
    ...props,
    listeners,
    addEventListener(type, listener) {
      (listeners[type] ??= []).push(listener);
    },
  };
}

function submitEvent() {
  return { defaultPrevented: false, preventDefault() { this.defaultPrevented = true; } };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

function link(props) {
  return { tagName: "LINK", rel: "modulepreload", integrity: "", referrerPolicy: "",
           crossOrigin: null, ...props };
}

test("on the start page the script observes nothing, fetches nothing, sends nothing", async () => {
  const page = makePage();
  await load(page);
  assert.equal(page.windowListeners.DOMContentLoaded.length, 1);
  assert.equal(page.observers.length, 0);
  assert.deepEqual(page.fetches, []);
  assert.deepEqual(page.calls, []);
});

for (const supports of [false, "no relList", "no supports"]) {
  test(`without module preloading (${supports}) present links are fetched with their options`,
    async () => {
      const page = makePage({
        supports,
        preloadLinks: [
          link({ href: "/a.js", integrity: "sha384-abc", referrerPolicy: "no-referrer",
                 crossOrigin: "use-credentials" }),
          link({ href: "/b.js", crossOrigin: "anonymous" }),
          link({ href: "/c.js" }),
        ],
      });
      await load(page);
      assert.deepEqual(page.fetches, [
        ["/a.js", { integrity: "sha384-abc", referrerPolicy: "no-referrer",
                    credentials: "include" }],
        ["/b.js", { credentials: "omit" }],
        ["/c.js", { credentials: "same-origin" }],
      ]);
      assert.equal(page.observers.length, 1);
      assert.equal(page.observers[0].target, page.document);
      assert.deepEqual(page.observers[0].options, { childList: true, subtree: true });
    });
}

test("a modulepreload link added later is fetched once, even when added again", async () => {
  const page = makePage({ supports: false });
  await load(page);
  const [observer] = page.observers;
  const later = link({ href: "/later.js" });
  observer.callback([{ type: "childList", addedNodes: [later] }]);
  observer.callback([{ type: "childList", addedNodes: [later] }]);
  assert.deepEqual(page.fetches, [["/later.js", { credentials: "same-origin" }]]);
});

test("only added LINK nodes whose rel is exactly modulepreload are fetched", async () => {
  const page = makePage({ supports: false });
  await load(page);
  page.observers[0].callback([
    { type: "childList", addedNodes: [
      link({ href: "/stylesheet.css", rel: "stylesheet" }),
      link({ href: "/two-tokens.js", rel: "modulepreload prefetch" }),
      { tagName: "SCRIPT", rel: "modulepreload", href: "/script.js" },
      { tagName: "link", rel: "modulepreload", href: "/lower-case.js" },
    ] },
    { type: "attributes", addedNodes: [link({ href: "/attributes.js" })] },
  ]);
  assert.deepEqual(page.fetches, []);
});

test("submitting the greeting form with an empty name sends greet and shows the reply",
  async () => {
    const input = element({ value: "" });
    const message = element({ textContent: "" });
    const form = element();
    const page = makePage({
      elements: { "#greet-input": input, "#greet-msg": message, "#greet-form": form },
      reply: Promise.resolve("Hello, ! You've been greeted from C++!"),
    });
    await load(page);
    assert.equal(form.listeners.submit.length, 1);
    const event = submitEvent();
    form.listeners.submit[0](event);
    assert.equal(event.defaultPrevented, true);
    assert.equal(page.calls.length, 1);
    // The wrapper forwards exactly three values: the name, the record, and no options.
    assert.equal(page.calls[0].length, 3);
    assert.deepEqual(page.calls[0], ["greet", { name: "" }, undefined]);
    await settle();
    assert.equal(message.textContent, "Hello, ! You've been greeted from C++!");
  });

test("the input's current value is sent at submit time", async () => {
  const input = element({ value: "first" });
  const form = element();
  const page = makePage({
    elements: { "#greet-input": input, "#greet-msg": element(), "#greet-form": form },
  });
  await load(page);
  input.value = "Ada";
  form.listeners.submit[0](submitEvent());
  assert.deepEqual(page.calls, [["greet", { name: "Ada" }, undefined]]);
});

test("with the form and the input but no message element, submit cancels and sends nothing",
  async () => {
    const form = element();
    const page = makePage({
      elements: { "#greet-input": element({ value: "x" }), "#greet-form": form },
    });
    await load(page);
    const event = submitEvent();
    form.listeners.submit[0](event);
    assert.equal(event.defaultPrevented, true);
    assert.deepEqual(page.calls, []);
  });

test("a refused greet leaves the message as it was and its rejection uncaught", async () => {
  const message = element({ textContent: "before" });
  const form = element();
  const refusal = Promise.reject("Command greet not allowed");
  refusal.catch(() => {});  // the page's own promise is the one left uncaught, checked below
  const page = makePage({
    elements: { "#greet-input": element({ value: "x" }), "#greet-msg": message,
                "#greet-form": form },
    reply: refusal,
  });
  await load(page);
  const uncaught = [];
  const onRejection = (reason) => uncaught.push(reason);
  const previous = process.listeners("unhandledRejection");
  process.removeAllListeners("unhandledRejection");
  process.on("unhandledRejection", onRejection);
  try {
    form.listeners.submit[0](submitEvent());
    await settle();
    await settle();
  } finally {
    process.removeListener("unhandledRejection", onRejection);
    for (const listener of previous) process.on("unhandledRejection", listener);
  }
  assert.equal(message.textContent, "before");
  assert.deepEqual(uncaught, ["Command greet not allowed"]);
});

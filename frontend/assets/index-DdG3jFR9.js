// The start page's module script: a module-preload fallback, the command bridge's invoke
// wrapper, and the greeting form's wiring (the start page has no form, so it attaches nothing).

// Preload fallback: fetches <link rel="modulepreload"> targets where the web view cannot.
(function preloadFallback() {
  const relList = document.createElement("link").relList;
  if (relList && relList.supports && relList.supports("modulepreload")) {
    return;
  }
  for (const link of document.querySelectorAll('link[rel="modulepreload"]')) {
    preload(link);
  }
  new MutationObserver((mutations) => {
    for (const mutation of mutations) {
      if (mutation.type !== "childList") {
        continue;
      }
      for (const node of mutation.addedNodes) {
        if (node.tagName === "LINK" && node.rel === "modulepreload") {
          preload(node);
        }
      }
    }
  }).observe(document, { childList: true, subtree: true });

  function fetchOptions(link) {
    const options = {};
    if (link.integrity) {
      options.integrity = link.integrity;
    }
    if (link.referrerPolicy) {
      options.referrerPolicy = link.referrerPolicy;
    }
    if (link.crossOrigin === "use-credentials") {
      options.credentials = "include";
    } else if (link.crossOrigin === "anonymous") {
      options.credentials = "omit";
    } else {
      options.credentials = "same-origin";
    }
    return options;
  }

  // The `ep` marker makes a link that is added, removed and added again fetch only once.
  function preload(link) {
    if (link.ep) {
      return;
    }
    link.ep = true;
    fetch(link.href, fetchOptions(link));
  }
})();

// The bridge object is injected by the window shell before any page script runs.
function invoke(cmd, args = {}, options) {
  return window.__VELMORA_INTERNALS__.invoke(cmd, args, options);
}

let greetInput;
let greetMsg;

// A refused command rejects here and is left uncaught: the message stays as it was.
async function greet() {
  if (greetMsg && greetInput) {
    greetMsg.textContent = await invoke("greet", { name: greetInput.value });
  }
}

window.addEventListener("DOMContentLoaded", () => {
  greetInput = document.querySelector("#greet-input");
  greetMsg = document.querySelector("#greet-msg");
  document.querySelector("#greet-form")?.addEventListener("submit", (event) => {
    event.preventDefault();
    greet();
  });
});

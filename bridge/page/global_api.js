// The global script API object: the shell's script library for pages, under one global name.
// For now it offers the bridge's invoke; the shell's modules add their wrappers here.
(() => {
  "use strict";

  const internals = window.__VELMORA_INTERNALS__;
  if (!internals) {
    return;
  }

  const core = Object.freeze({
    invoke: (cmd, args = {}, options = undefined) => internals.invoke(cmd, args, options),
  });

  Object.defineProperty(window, "__VELMORA__", {
    value: Object.freeze({ core }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();

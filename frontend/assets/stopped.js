// The page shown after the engine failed again and again: says why, and loads the station's page
// again only when the listener asks; it never retries by itself, so a crash loop ends here.
(function () {
  "use strict";

  const text = window.velmoraText;
  const REASONS = {
    crashed: text("The page's process crashed."),
    memory: text("The page used more memory than the program allows it."),
    ended: text("The page's process was ended by the system."),
    unresponsive: text("The page stopped responding."),
  };

  // Written by the host into our own address; still read as plain text only, and the address to
  // load must be a web address (never a script address).
  const params = new URLSearchParams(location.search);
  const reason = Object.prototype.hasOwnProperty.call(REASONS, params.get("reason"))
    ? params.get("reason")
    : "crashed";
  const target = webAddress(params.get("target"));

  function webAddress(value) {
    try {
      const url = new URL(value);
      return url.protocol === "https:" || url.protocol === "http:" ? url.href : null;
    } catch (error) {
      return null;
    }
  }

  document.getElementById("reason").textContent = text("The station's page stopped working.");
  document.getElementById("detail").textContent = REASONS[reason];
  const button = document.getElementById("try-again");
  button.textContent = text("Try again");
  const status = document.getElementById("status");
  if (!target) {
    button.disabled = true;
    status.textContent = text("There is no address to try again.");
    return;
  }
  let leaving = false;
  button.addEventListener("click", function () {
    if (leaving) return;
    leaving = true;
    status.textContent = text("Loading…");
    // The station's page takes this page's place in the history.
    location.replace(target);
  });
})();

// The offline page: says in one sentence what went wrong, with the engine's detail below it, and
// tries the failed address again: on a click, when the desktop reports the network back, and by
// itself at growing intervals, except after a refused certificate, which only the user retries.
// A site other than the station (one a link led to) is named, and only the user retries it.
(function () {
  "use strict";

  const text = window.velmoraText;
  const SENTENCES = {
    offline: text("You are offline: this computer has no network connection."),
    unreachable: text("The station cannot be reached right now."),
    certificate: text("The station's security certificate was refused, so no connection was made."),
    file: text("The station's address answered with a file instead of its page."),
  };
  const FIRST_WAIT_MS = 5000;
  const LONGEST_WAIT_MS = 60000;

  // Everything comes from our own address, written by the host; it is still read as plain text
  // only, and the address to retry must be a web address (never a script address).
  const params = new URLSearchParams(location.search);
  const reason = Object.prototype.hasOwnProperty.call(SENTENCES, params.get("reason"))
    ? params.get("reason")
    : "unreachable";
  const attempt = Math.min(Math.max(parseInt(params.get("attempt"), 10) || 0, 0), 16);
  const target = webAddress(params.get("target"));
  const otherSite = params.get("site") === "other";
  const site = target ? new URL(target).host : null;
  const OTHER_SITE_SENTENCES = {
    offline: SENTENCES.offline,
    unreachable: site
      ? text("{site} cannot be reached right now.", { site })
      : text("The site cannot be reached right now."),
    certificate: site
      ? text("The security certificate of {site} was refused, so no connection was made.", { site })
      : text("The site's security certificate was refused, so no connection was made."),
    // Only the station's own address is ever reported so.
    file: SENTENCES.file,
  };

  function webAddress(value) {
    try {
      const url = new URL(value);
      return url.protocol === "https:" || url.protocol === "http:" ? url.href : null;
    } catch (error) {
      return null;
    }
  }

  // 5 s after the first failure, then twice as long after each further one, up to a minute.
  function waitAfter(failures) {
    return Math.min(FIRST_WAIT_MS * 2 ** failures, LONGEST_WAIT_MS);
  }

  let leaving = false;
  function tryAgain() {
    if (leaving || !target) return;
    leaving = true;
    document.getElementById("status").textContent = text("Connecting…");
    // The station's page takes this page's place in the history.
    location.replace(target);
  }

  document.getElementById("reason").textContent = (otherSite ? OTHER_SITE_SENTENCES : SENTENCES)[reason];
  document.getElementById("detail").textContent = params.get("detail") || "";
  const button = document.getElementById("try-again");
  button.textContent = text("Try again");
  const status = document.getElementById("status");
  if (!target) {
    button.disabled = true;
    status.textContent = text("There is no address to try again.");
    return;
  }
  button.addEventListener("click", tryAgain);
  if (reason === "certificate") {
    status.textContent = text(
      "Try again once the problem is fixed; the connection is never made without a trusted certificate.");
    return;
  }
  if (otherSite) {
    status.textContent = text("Try again when you are ready.");
    return;
  }
  const seconds = waitAfter(attempt) / 1000;
  status.textContent = text("Trying again by itself in {seconds} seconds, or as soon as the network is back.", { seconds });
  setTimeout(tryAgain, waitAfter(attempt));
  // The host hears it from the desktop; the engine's own event covers the network coming up.
  window.addEventListener("velmora-network-back", tryAgain);
  window.addEventListener("online", tryAgain);
})();

// The page shown after the engine failed again and again: says why, and loads the station's page
// again when the listener asks, and by itself, slowly: a minute after the first stop, twice as long
// after each stop that follows its own retry, up to half an hour. On an unattended day the music
// comes back once whatever ended the page (an advertisement that grew without end, say) is gone,
// and a page that fails for good costs a retry every half hour, not a crash loop.
//
// The engine says why its web process ended (crashed, over its memory limit, ended by the system),
// never which frame grew: every frame of the page shares that process, so a fault that follows a
// foreign frame's growth cannot be told apart from the station's own, and both are retried alike.
(function () {
  "use strict";

  const FIRST_WAIT_MS = 60 * 1000;
  const LONGEST_WAIT_MS = 30 * 60 * 1000;
  // The retries made by this page so far and when the last one left, kept in our own origin's
  // storage, which outlives the web process and the web view. Retries long ago do not count: the
  // station played in between.
  const RETRIES_KEY = "velmora-stopped-retries";
  const FORGET_AFTER_MS = 2 * LONGEST_WAIT_MS;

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

  function storage() {
    try {
      return window.localStorage || null;
    } catch (error) {
      return null;  // storage refused: every stop waits as a first one
    }
  }

  function retriesSoFar(now) {
    try {
      const kept = JSON.parse(storage().getItem(RETRIES_KEY));
      const recent = now - kept.at >= 0 && now - kept.at < FORGET_AFTER_MS;
      return recent && Number.isInteger(kept.count) ? Math.min(Math.max(kept.count, 0), 16) : 0;
    } catch (error) {
      return 0;
    }
  }

  function noteRetry(count, now) {
    try {
      storage().setItem(RETRIES_KEY, JSON.stringify({ count: count, at: now }));
    } catch (error) {
      // Not kept: the next stop waits as a first one, which is still slow.
    }
  }

  // A minute, then twice as long after each retry that ended here again, up to half an hour.
  function waitAfter(retries) {
    return Math.min(FIRST_WAIT_MS * 2 ** retries, LONGEST_WAIT_MS);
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
  function load() {
    if (leaving) return false;
    leaving = true;
    status.textContent = text("Loading…");
    // The station's page takes this page's place in the history.
    location.replace(target);
    return true;
  }
  button.addEventListener("click", load);
  const retries = retriesSoFar(Date.now());
  const wait = waitAfter(retries);
  status.textContent = text("Trying again by itself in {minutes} minutes.", { minutes: wait / 60000 });
  setTimeout(function () {
    if (!leaving) noteRetry(retries + 1, Date.now());
    load();
  }, wait);
})();

// Sends clicks on the station's links that would open a new window to the system's handler,
// through the opener, unless the page itself cancelled the click or stopped it on its way.
(() => {
  const OPENABLE_PREFIXES = ['http://', 'https://', 'mailto:', 'tel:'];
  // The opener serves the station's pages (any port, as the permission table grants them). On
  // every other page a click is left to the engine: its new-window request reaches the same
  // hand-over rule as any new window, instead of a call the permission table refuses.
  const STATION_HOST = '__VELMORA_STATION_HOST__';

  // Read once, before any script of the page runs; a document keeps its origin.
  if (location.protocol !== 'https:' || location.hostname !== STATION_HOST) return;

  function isOpenable(href) {
    return typeof href === 'string' && href !== '' && OPENABLE_PREFIXES.some((prefix) => href.startsWith(prefix));
  }

  function onClick(event) {
    // The page's own decision comes first: a share menu, a consent prompt or a router that
    // cancelled the click, or stopped it before it bubbled up here, keeps the link to itself.
    if (event.defaultPrevented) return;
    let element = event.target;
    // A click may be dispatched at a text node; the walk starts at the element holding it.
    if (element != null && element.nodeType !== Node.ELEMENT_NODE) element = element.parentElement;
    while (element != null) {
      if (element.matches('a')) {
        // Only the innermost link counts. SVG links have no string href or target: left alone.
        if (isOpenable(element.href) && element.target === '_blank') {
          window.__VELMORA_INTERNALS__.invoke('plugin:shell|open', { path: element.href });
          event.preventDefault();
        }
        return;
      }
      element = element.parentElement;
    }
  }

  // The window is the last stop of a click's bubbling path, so the listeners of the link, of every
  // element around it and of the document have all had their say. Added before any of the page's
  // scripts run, this one is the first of the window's own.
  window.addEventListener('click', onClick);
})();

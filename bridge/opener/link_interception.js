// Sends clicks on links that would open a new window to the system's handler, through the opener.
(() => {
  const OPENABLE_PREFIXES = ['http://', 'https://', 'mailto:', 'tel:'];

  function isOpenable(href) {
    return typeof href === 'string' && href !== '' && OPENABLE_PREFIXES.some((prefix) => href.startsWith(prefix));
  }

  function onClick(event) {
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

  function attach() {
    const body = document.querySelector('body');
    if (body != null) body.addEventListener('click', onClick);
  }

  if (document.readyState === 'interactive' || document.readyState === 'complete') {
    attach();
  } else {
    window.addEventListener('DOMContentLoaded', attach, true);
  }
})();

// Drag regions: an element carrying the attribute data-velmora-drag-region acts like a title bar.
// A double click on it maximizes or restores the window; pressing the primary button on it and
// moving asks the host to start moving the window. The attribute counts on the element itself
// only, so buttons and links inside a drag region keep their own clicks.
"use strict";

const internals = window.__VELMORA_INTERNALS__;
if (internals) {
  const invoke = internals.invoke;
  const ATTRIBUTE = "data-velmora-drag-region";
  // A refused or failed request changes nothing on the page; the region keeps working.
  const ignore = () => {};
  let pressed = false;

  function inRegion(event) {
    const target = event.target;
    return target !== null && typeof target.hasAttribute === "function" && target.hasAttribute(ATTRIBUTE);
  }

  window.addEventListener("mousedown", (event) => {
    pressed = event.button === 0 && event.detail < 2 && inRegion(event);
  }, true);

  window.addEventListener("mousemove", (event) => {
    if (!pressed) {
      return;
    }
    pressed = false;
    if ((event.buttons & 1) === 1) {
      invoke("plugin:window|start_dragging").catch(ignore);
    }
  }, true);

  window.addEventListener("mouseup", () => {
    pressed = false;
  }, true);

  window.addEventListener("dblclick", (event) => {
    if (event.button === 0 && inRegion(event)) {
      invoke("plugin:window|internal_toggle_maximize").catch(ignore);
    }
  }, true);
}

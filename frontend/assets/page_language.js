// Our own pages speak the language the host chose from the system's list (the address's "lang"):
// each text is looked up by its English original, which stands wherever a translation is missing.
window.velmoraText = (function () {
  "use strict";

  const own = (object, key) => object != null && Object.prototype.hasOwnProperty.call(object, key);
  const catalogues = window.velmoraCatalogues;
  const wanted = new URLSearchParams(location.search).get("lang");
  const catalogue = own(catalogues, wanted) ? catalogues[wanted] : null;
  document.documentElement.lang = catalogue ? wanted : "en";

  // `values` fill the text's {name} placeholders, as plain text.
  return function text(english, values) {
    const chosen = catalogue && own(catalogue, english) ? catalogue[english] : english;
    return chosen.replace(/\{([A-Za-z_][A-Za-z0-9_]*)\}/g,
      (placeholder, name) => (own(values, name) ? String(values[name]) : placeholder));
  };
})();

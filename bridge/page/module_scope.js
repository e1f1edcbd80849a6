// Runs one module's page script in a function scope of its own, so it leaves no global names.
(function () {
/*__VELMORA_MODULE_SCRIPT__*/
})();

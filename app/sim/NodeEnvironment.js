// flarewisp-sim under node: the process's environment (FLAREWISP_CONTENT_DIR, TMPDIR) reaches
// getenv, as it does for the native simulator.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var key in process.env) ENV[key] = process.env[key];
});
// The toolchain would fetch() the module, which node's fetch cannot do with a file path.
Module['wasmBinary'] = require('fs').readFileSync(require('path').join(__dirname, 'flarewisp-sim.wasm'));

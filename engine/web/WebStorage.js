// Runs before the program: the data folder (SDL's preference path, /libsdl) lives in IndexedDB.
// The program starts once what was stored has been read back; Module.flarewispFlush() writes
// changes back, one copy at a time.
Module.preRun = Module.preRun || [];
// The database opens while the code still downloads and compiles (IDBFS keeps what it opened),
// instead of once the program is about to start.
setTimeout(function () {
  if (typeof IDBFS !== 'undefined' && IDBFS.getDB) IDBFS.getDB('/libsdl', function () {});
}, 0);
Module.preRun.push(function () {
  FS.mkdir('/libsdl');
  FS.mount(IDBFS, {}, '/libsdl');
  addRunDependency('flarewisp-storage');
  FS.syncfs(true, function (err) {
    if (err) console.warn('flarewisp: stored data could not be read: ' + err);
    removeRunDependency('flarewisp-storage');
  });
});

Module.flarewispFlushes = 0;  // copies finished, for tests that reload the page
Module.flarewispFlushing = false;
Module.flarewispFlushAgain = false;
Module.flarewispFlush = function () {
  if (Module.flarewispFlushing) {
    Module.flarewispFlushAgain = true;
    return;
  }
  Module.flarewispFlushing = true;
  FS.syncfs(false, function (err) {
    if (err) console.warn('flarewisp: data could not be stored: ' + err);
    Module.flarewispFlushing = false;
    Module.flarewispFlushes++;
    if (Module.flarewispFlushAgain) {
      Module.flarewispFlushAgain = false;
      Module.flarewispFlush();
    }
  });
};

// Hidden pages get no frames; the frame loop learns of it from this count, and what is unsaved is
// written at once (a phone may close a hidden tab without warning).
Module.flarewispTimesHidden = 0;
document.addEventListener('visibilitychange', function () {
  if (document.hidden) {
    Module.flarewispTimesHidden++;
    if (Module.calledRun) Module.flarewispFlush();
  }
});
window.addEventListener('pagehide', function () {
  if (Module.calledRun) Module.flarewispFlush();
});

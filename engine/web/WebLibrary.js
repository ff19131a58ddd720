// JavaScript the program links against. SDL's web port calls autoResumeAudioContext and dynCall
// from its inline JavaScript, which cannot name what it needs: the program calls this once, so
// both come along.
mergeInto(LibraryManager.library, {
  flarewisp_keep_sdl_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  flarewisp_keep_sdl_helpers: function () {},
});

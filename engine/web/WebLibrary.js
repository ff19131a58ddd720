// JavaScript the program links against. SDL's web port calls autoResumeAudioContext and dynCall
// from its inline JavaScript, which cannot name what it needs: the program calls this once, so
// both come along.
mergeInto(LibraryManager.library, {
  flarewisp_keep_sdl_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  flarewisp_keep_sdl_helpers: function () {},
});

// Asking for a framebuffer's status waits for the GPU to finish everything sent so far (a
// round trip to the browser's GPU process). SDL asks each time it switches to a render target;
// a framebuffer with the same texture attached stays complete, so the answer is kept.
mergeInto(LibraryManager.library, {
  $flarewispCompleteFramebuffers: null,
  glCheckFramebufferStatus__deps: ['$flarewispCompleteFramebuffers'],
  glCheckFramebufferStatus: function (target) {
    var framebuffer = GLctx.getParameter(0x8CA6 /* FRAMEBUFFER_BINDING */);
    if (!framebuffer) return GLctx.checkFramebufferStatus(target);
    var texture = GLctx.getFramebufferAttachmentParameter(target, 0x8CE0 /* COLOR_ATTACHMENT0 */, 0x8CD1 /* OBJECT_NAME */);
    var known = flarewispCompleteFramebuffers || (flarewispCompleteFramebuffers = new WeakMap());
    var textures = known.get(framebuffer);
    if (textures && texture && textures.has(texture)) return 0x8CD5 /* FRAMEBUFFER_COMPLETE */;
    var status = GLctx.checkFramebufferStatus(target);
    if (status == 0x8CD5 && texture) {
      if (!textures) known.set(framebuffer, (textures = new WeakSet()));
      textures.add(texture);
    }
    return status;
  },
  // The name SDL finds the function by.
  emscripten_glCheckFramebufferStatus: 'glCheckFramebufferStatus',
});

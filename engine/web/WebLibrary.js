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

// Asking whether a shader compiled waits for the GPU process to compile it. SDL compiles all of
// its shaders when the renderer is made and asks after each; answered "compiled" here, the GPU
// process compiles them while the scene is built. A shader that did not compile still fails its
// program's link, which SDL does check, and its log is still there to read.
mergeInto(LibraryManager.library, {
  glGetShaderiv: function (shader, pname, p) {
    if (!p) return;
    if (pname == 0x8B81 /* COMPILE_STATUS */) {
      HEAP32[p >> 2] = 1;
    } else if (pname == 0x8B84 /* INFO_LOG_LENGTH */) {
      var log = GLctx.getShaderInfoLog(GL.shaders[shader]);
      HEAP32[p >> 2] = log ? log.length + 1 : 0;
    } else if (pname == 0x8B88 /* SHADER_SOURCE_LENGTH */) {
      var source = GLctx.getShaderSource(GL.shaders[shader]);
      HEAP32[p >> 2] = source ? source.length + 1 : 0;
    } else {
      HEAP32[p >> 2] = GLctx.getShaderParameter(GL.shaders[shader], pname);
    }
  },
  emscripten_glGetShaderiv: 'glGetShaderiv',
});

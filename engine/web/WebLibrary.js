// JavaScript the program links against. SDL's web port calls autoResumeAudioContext and dynCall
// from its inline JavaScript, which cannot name what it needs: the program calls this once, so
// both come along.
mergeInto(LibraryManager.library, {
  flarewisp_keep_sdl_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  flarewisp_keep_sdl_helpers: function () {},
});

// Asking for a framebuffer's status waits for the GPU process to finish everything sent so far,
// a round trip that queues behind the frame's drawing. SDL asks each time it switches to a render
// target. The program's only framebuffers are SDL's targets: a texture of RGBA unsigned bytes at
// colour attachment 0 and nothing else, which WebGL guarantees to be complete, so the answer is
// given without asking; anything else is asked about.
mergeInto(LibraryManager.library, {
  glCheckFramebufferStatus: function (target) {
    var framebuffer = GLctx.getParameter(0x8CA6 /* FRAMEBUFFER_BINDING */);
    var type = function (point) {
      return GLctx.getFramebufferAttachmentParameter(target, point, 0x8CD0 /* ATTACHMENT_OBJECT_TYPE */);
    };
    if (framebuffer && type(0x8CE0 /* COLOR_ATTACHMENT0 */) == 0x1702 /* TEXTURE */ &&
        !type(0x8D00 /* DEPTH_ATTACHMENT */) && !type(0x8D20 /* STENCIL_ATTACHMENT */) &&
        !type(0x821A /* DEPTH_STENCIL_ATTACHMENT */))
      return 0x8CD5 /* FRAMEBUFFER_COMPLETE */;
    return GLctx.checkFramebufferStatus(target);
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

#include "engine/web/WebRunner.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/NumberText.h"
#include "engine/Engine.h"
#include "engine/sdl/SdlAudioOutput.h"
#include "engine/sdl/SdlHostSystem.h"
#include "engine/web/FetchNetwork.h"
#include "engine/web/SdlImagePictures.h"
#include "engine/web/WebBackend.h"
#include "engine/web/WebStorage.h"
#include "platform/Audio.h"
#include "platform/Content.h"
#include "platform/Drawing2D.h"
#include "platform/Settings.h"

extern "C" void flarewisp_keep_sdl_helpers();  // engine/web/WebLibrary.js

// clang-format off
EM_JS(char*, flarewisp_page_origin, (), {
  return stringToNewUTF8(window.location.origin);
});
EM_JS(void, flarewisp_first_frame, (), {
  Module.flarewispFirstFrameMs = performance.now();
  console.log('flarewisp: first frame after ' + Math.round(performance.now()) + ' ms');
  var loading = document.getElementById('loading');
  if (loading) loading.remove();
  if (Module.flarewispAfterFirstFrame) Module.flarewispAfterFirstFrame();
});
EM_JS(void, flarewisp_flush_gl, (), {
  if (typeof GLctx !== 'undefined' && GLctx) GLctx.flush();
});
// The work of each frame in milliseconds, the latest ones kept, for the page's measurements.
EM_JS(void, flarewisp_frame_time, (double ms), {
  var t = Module.flarewispFrameTimes || (Module.flarewispFrameTimes = []);
  if (t.length >= 2400) t.splice(0, 1200);
  t.push(ms);
});
// clang-format on

namespace {

/// Everything the page keeps between frames (the stack of main is gone after it returns).
struct WebProgram {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SdlAudioOutput> audio;
  WebBackend* backend = nullptr;
  std::unique_ptr<Engine> engine;
  WebHooks hooks;
  std::uint64_t frames = 0;
};

WebProgram* g_program = nullptr;

void Frame(void* arg) {
  auto* program = static_cast<WebProgram*>(arg);
  const double start = emscripten_get_now();
  if (program->hooks.guestFrame && program->hooks.guestFrame(*program->engine)) {
    if (program->hooks.afterFrame) program->hooks.afterFrame();
    return;
  }
  program->engine->RunFrame();
  flarewisp_frame_time(emscripten_get_now() - start);
  if (program->frames == 0)
    EM_ASM({ console.log('flarewisp: frame ' + $0 + ' took ' + Math.round($1) + ' ms'); },
           static_cast<int>(program->backend->framesDrawn()), emscripten_get_now() - start);
  if (program->frames == 0 && program->backend->framesDrawn() > 0) {
    flarewisp_first_frame();
    // The music loop is long to make and the page has no worker thread for it: it is made now,
    // once the player sees the game, instead of before the first frame.
    const double started = emscripten_get_now();
    MadeClip(*ContentLibrary::Clip("music"), /*wait=*/true);
    EM_ASM({ console.log('flarewisp: music made in ' + Math.round($0) + ' ms'); }, emscripten_get_now() - started);
  } else if (program->frames > 0) {
    // The pictures not shown yet, then the sound effects not played yet, are made one a frame
    // once the game shows, so that a run finds them made.
    if (!Sprite::MakeOnePending()) ContentLibrary::MakeOneSoundAhead();
  }
  program->frames = program->backend->framesDrawn();
  if (program->hooks.afterFrame) program->hooks.afterFrame();
}

/// The service, the social sandbox and the pictures are the page's own origin.
std::vector<std::string> OriginSettings() {
  char* origin = flarewisp_page_origin();
  std::string base = origin ? origin : "";
  std::free(origin);
  if (base.empty() || base == "null") return {};
  return {std::string(Settings::LeaderboardBase) + "=" + base + "/flare_wisp/api",
          std::string(Settings::GraphEndpoint) + "=" + base + "/graph", std::string(Settings::StoreHost) + "=" + base};
}

/// SDL links a shader program when a draw first needs it and waits for the GPU process to say it
/// linked, a wait that in the first frame queues behind all the drawing sent before it. The
/// programs the game draws with (fills, and copies of textures in either byte order onto a
/// target and onto the screen) are linked here instead, by drawing a pixel with each before the
/// first frame.
void LinkShaderPrograms(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) != 0) return;
  SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1, 1);
  SDL_Texture* sources[] = {SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1),
                            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1)};
  const SDL_Rect pixel{0, 0, 1, 1};
  for (SDL_Texture* onto : {target, static_cast<SDL_Texture*>(nullptr)}) {
    if (onto && !target) continue;
    SDL_SetRenderTarget(renderer, onto);
    SDL_RenderFillRect(renderer, &pixel);
    for (SDL_Texture* source : sources)
      if (source) SDL_RenderCopy(renderer, source, nullptr, &pixel);
    SDL_RenderFlush(renderer);
  }
  SDL_SetRenderTarget(renderer, nullptr);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  for (SDL_Texture* source : sources)
    if (source) SDL_DestroyTexture(source);
  if (target) SDL_DestroyTexture(target);
}

}  // namespace

std::unique_ptr<Backend> MakeWebWatchingBackend(int width, int height) {
  if (!g_program || width <= 0 || height <= 0) return nullptr;
  return SdlBackend::Watching(g_program->window, g_program->renderer, width, height);
}

int RunWeb(const std::function<void(Engine&)>& buildScene, WebHooks hooks) {
  EM_ASM({ console.log('flarewisp: main after ' + Math.round(performance.now()) + ' ms'); });
  SdlHostSystem::Use();
  NetworkBackend::SetFactory(&MakeFetchNetwork);
  // This toolchain's C library has only the C conventions for numbers: every locale the page's
  // environment names comes out as the invariant culture, without building a std::locale for it.
  SetCurrentCulture(InvariantCulture());
  std::string error;
  if (!Settings::Load("", OriginSettings(), &error)) {
    std::fprintf(stderr, "flarewisp: %s\n", error.c_str());
    return 1;
  }
  flarewisp_keep_sdl_helpers();
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Keys belong to the page (reload, zoom shortcuts) unless the canvas has focus.
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "flarewisp: %s\n", SDL_GetError());
    return 1;
  }
  auto* program = new WebProgram();  // lives as long as the page
  g_program = program;
  program->hooks = std::move(hooks);
  int w = 0, h = 0;
  WebBackend::GameArea(w, h);
  program->window = SDL_CreateWindow("Flare Wisp", 0, 0, w, h, SDL_WINDOW_ALLOW_HIGHDPI);
  if (program->window)
    program->renderer = SDL_CreateRenderer(program->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  // Without WebGL (switched off, or a blocked GPU) the page still plays, drawn on the CPU.
  if (program->window && !program->renderer)
    program->renderer = SDL_CreateRenderer(program->window, -1, SDL_RENDERER_SOFTWARE);
  if (!program->renderer) {
    std::fprintf(stderr, "flarewisp: this page cannot draw (%s)\n", SDL_GetError());
    return 1;
  }
  // The shaders SDL compiled on its making go to the GPU process now, to compile there while the
  // scene is built (WebGL sends its commands only when asked to or when it needs an answer).
  flarewisp_flush_gl();
  TTF_Init();
  UseSdlImagePictures();
  // The browser lets sound start only after the first touch; until then the mix plays silently.
  program->audio = SdlAudioOutput::Open();
  Audio::SetOutput(program->audio.get());
  WebStorage::FlushAfterPreferenceWrites();

  auto backend = std::make_unique<WebBackend>(program->window, program->renderer);
  program->backend = backend.get();
  EngineConfig config;
  SDL_GetRendererOutputSize(program->renderer, &config.screenWidth, &config.screenHeight);
  program->engine = std::make_unique<Engine>(config, std::make_unique<SteadyClock>(), std::move(backend));
  program->backend->UpdateSize();
  // The first frame does not wait for sounds: each is made on its first play, or soon after.
  ContentLibrary::MakeSoundsOnFirstUse();
  const double building = emscripten_get_now();
  if (buildScene) buildScene(*program->engine);
  EM_ASM(
      {
        console.log('flarewisp: scene built in ' + Math.round($0) + ' ms, ' + Math.round($1) + ' ms after navigation');
      },
      emscripten_get_now() - building, emscripten_get_now());
  LinkShaderPrograms(program->renderer);
  // 0 frames per second: one frame per animation frame of the browser.
  emscripten_set_main_loop_arg(Frame, program, 0, 0);
  return 0;
}

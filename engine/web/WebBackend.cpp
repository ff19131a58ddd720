#include "engine/web/WebBackend.h"

#include <emscripten.h>

#include "engine/web/WebStorage.h"

// clang-format off
EM_JS(void, flarewisp_game_area, (int* out), {
  var stage = document.getElementById('stage');
  var w = stage ? stage.clientWidth : window.innerWidth;
  var h = stage ? stage.clientHeight : window.innerHeight;
  if (w * 16 > h * 9) w = Math.floor(h * 9 / 16);
  HEAP32[out >> 2] = Math.max(16, Math.floor(w));
  HEAP32[(out >> 2) + 1] = Math.max(16, Math.floor(h));
});

EM_JS(int, flarewisp_page_hidden, (), { return document.hidden ? 1 : 0; });
EM_JS(int, flarewisp_times_hidden, (), { return Module.flarewispTimesHidden || 0; });
// clang-format on

WebBackend::WebBackend(SDL_Window* window, SDL_Renderer* renderer)
    : SdlBackend(window, renderer, /*pauseWhenUnfocused=*/false), _window(window) {
  FitCanvas();
  // The canvas already is the game's area: a phone taller than 9:16 plays on all of it. Like the
  // desktop's, the screen then keeps this size; a later change of the page only rescales it.
  ChooseScreen(/*allowTaller=*/true);
}

void WebBackend::GameArea(int& width, int& height) {
  int area[2] = {0, 0};
  flarewisp_game_area(area);
  width = area[0];
  height = area[1];
}

void WebBackend::FitCanvas() {
  int w = 0, h = 0, ww = 0, wh = 0;
  GameArea(w, h);
  SDL_GetWindowSize(_window, &ww, &wh);
  // SDL sizes the canvas's pixels by the device pixel ratio and its CSS box by the window size.
  if (w != ww || h != wh) SDL_SetWindowSize(_window, w, h);
  UpdateSize();
}

bool WebBackend::PollEvents() {
  FitCanvas();
  // A hidden page gets no animation frames at all; the first frame after it shows again counts
  // no time either, so the hidden stretch is time standing still.
  const int hiddenCount = flarewisp_times_hidden();
  const bool wasHidden = hiddenCount != _hiddenCount;
  _hiddenCount = hiddenCount;
  const bool paused = wasHidden || flarewisp_page_hidden() != 0;
  if (paused && !_paused) {
    touches().CancelAll();
    WebStorage::Flush();
  }
  if (paused != _paused) SDL_PauseAudio(paused ? 1 : 0);
  _paused = paused;
  // Files besides the preferences (the social session) are written without telling anyone:
  // copy what changed now and then, so a tab closed without warning keeps them.
  if (++_framesSinceFlush >= kFramesBetweenFlushes) {
    _framesSinceFlush = 0;
    WebStorage::Flush();
  }
  return SdlBackend::PollEvents();
}

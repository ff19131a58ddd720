/*
 * Connects an SDL window and renderer to the engine. PollEvents drains SDL's queue into state
 * flags, key commands and touches, while Draw renders a frame and presents it. UpdateSize ties the
 * two together: it fits the fixed game screen into the current output and gives the same area to
 * the touch translator and the frame renderer. In watching mode input never reaches the engine and
 * can only ask to leave or toggle full screen.
 */
#include "engine/sdl/SdlBackend.h"

#include "engine/ui/KeyCommands.h"

SdlBackend::SdlBackend(SDL_Window* window, SDL_Renderer* renderer, bool pauseWhenUnfocused)
    : _window(window),
      _renderer(renderer),
      _frame(std::make_unique<FrameRenderer>(renderer)),
      _pauseWhenUnfocused(pauseWhenUnfocused) {
  // The game's screen is the 9:16 area of the first window, for good: layout, walls and swipe
  // lengths are measured against it. Resizing only rescales it.
  int dw = 0, dh = 0;
  if (SDL_GetRendererOutputSize(_renderer, &dw, &dh) == 0 && dw > 0 && dh > 0)
    Letterbox::ScreenFor(dw, dh, _width, _height);
  UpdateSize();
}

std::unique_ptr<SdlBackend> SdlBackend::Watching(SDL_Window* window, SDL_Renderer* renderer, int width, int height) {
  auto backend = std::make_unique<SdlBackend>(window, renderer, false);
  backend->_watching = true;
  backend->_width = width;
  backend->_height = height;
  // The constructor already fitted a screen chosen from the window; this fits the record's size
  // instead.
  backend->UpdateSize();
  return backend;
}

SdlBackend::~SdlBackend() = default;

void SdlBackend::ChooseScreen(bool allowTaller) {
  int dw = 0, dh = 0;
  if (SDL_GetRendererOutputSize(_renderer, &dw, &dh) != 0 || dw <= 0 || dh <= 0) return;
  Letterbox::ScreenFor(dw, dh, _width, _height, allowTaller);
  UpdateSize();
}

void SdlBackend::UpdateSize() {
  int dw = 0, dh = 0;
  // An unreadable or empty output keeps the previous layout.
  if (SDL_GetRendererOutputSize(_renderer, &dw, &dh) != 0 || dw <= 0 || dh <= 0) return;
  // Window size and output pixels differ on high-density displays, for example 400×800 against
  // 800×1600. Without a window the two are taken as equal.
  int ww = dw, wh = dh;
  if (_window) SDL_GetWindowSize(_window, &ww, &wh);
  _touches.SetWindowSize(ww, wh, dw, dh);
  // Chooses the screen only if no size is set yet, as when the output could not be read in the
  // constructor.
  if (_width <= 0 || _height <= 0) Letterbox::ScreenFor(dw, dh, _width, _height);
  _area = Letterbox::Fit(_width, _height, dw, dh);
  _touches.SetGameArea(_area);
  _frame->SetOutputArea(_area);
  // A watched run's screen is the record's, given to its engine when it is made.
  if (_engine && !_watching && (_width != _engine->screenWidth() || _height != _engine->screenHeight()))
    _engine->SetScreenSize(_width, _height);
}

void SdlBackend::AttachTo(Engine& engine) {
  _engine = &engine;
  _touches.FeedInto(&engine.input());
  // Runs again now that `_engine` is set, so that the engine receives the screen size chosen
  // before it existed.
  UpdateSize();
}

void SdlBackend::HandleWindowEvent(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: _quit = true; break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      _focused = false;
      // The release may go to another window, so touches still down are ended here.
      _touches.CancelAll();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: _focused = true; break;
    case SDL_WINDOWEVENT_MINIMIZED:
      _minimised = true;
      _touches.CancelAll();
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: _minimised = false; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: UpdateSize(); break;
    default: break;
  }
}

void SdlBackend::HandleKey(const SDL_KeyboardEvent& e) {
  // A held key repeats; a finger taps once.
  if (e.repeat) return;
  // Returns before any command is queued, so keys cannot alter the recorded run.
  if (_watching) {
    if (e.keysym.sym == SDLK_ESCAPE || e.keysym.sym == SDLK_AC_BACK) _leaveRequested = true;
    if (e.keysym.sym == SDLK_F11) ToggleFullscreen();
    return;
  }
  const char* command = nullptr;
  switch (e.keysym.sym) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: command = "back"; break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: command = "confirm"; break;
    case SDLK_m: command = "music"; break;
    case SDLK_F11: ToggleFullscreen(); break;
    default: break;
  }
  // Keys pressed before AttachTo are dropped.
  if (command && _engine) _engine->keys().Queue(command);
}

void SdlBackend::ToggleFullscreen() {
  if (!_window) return;
  // The desktop's own mode: no mode switch, and the game keeps its 9:16 area with bars.
  const bool full = (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN) != 0;
  // SDL's desktop full-screen value includes the plain full-screen bit, so the test above
  // recognises both modes.
  SDL_SetWindowFullscreen(_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  UpdateSize();
}

bool SdlBackend::PollEvents() {
  SDL_Event e;
  // The whole queue is drained even after a quit event; `_quit` is never reset, so later calls
  // return false too.
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: _quit = true; break;
      case SDL_WINDOWEVENT: HandleWindowEvent(e.window); break;
      case SDL_KEYDOWN: HandleKey(e.key); break;
      // Phones send these when the app goes to the background and comes back.
      case SDL_APP_WILLENTERBACKGROUND:
        _background = true;
        _touches.CancelAll();
        break;
      case SDL_APP_DIDENTERFOREGROUND: _background = false; break;
      case SDL_RENDER_TARGETS_RESET:
      // The renderer's textures may have lost their contents or become invalid after these events.
      case SDL_RENDER_DEVICE_RESET: _frame->DeviceReset(); break;
      case SDL_FINGERDOWN:
      case SDL_MOUSEBUTTONDOWN:
        if (_watching) {
          _leaveRequested = true;
          break;
        }
        _touches.Handle(e);
        break;
      default:
        if (!_watching) _touches.Handle(e);
        break;
    }
  }
  return !_quit;
}

void SdlBackend::Draw(Engine& engine) {
  // While drawing is off, a requested screenshot stays pending and the frame count stands still.
  if (!_drawing) return;
  UpdateSize();
  _frame->Render(engine, _width, _height);
  if (!_screenshotPath.empty()) {
    _screenshotError.clear();
    // Saved before presenting, since SDL leaves the back buffer's contents undefined afterwards.
    // Clearing the path makes each request good for one frame, even if saving fails.
    _screenshotWritten = _frame->SaveScreenshot(_screenshotPath, &_screenshotError);
    _screenshotPath.clear();
  }
  SDL_RenderPresent(_renderer);
  ++_framesDrawn;
}

#pragma once
// The desktop backend: SDL events in (window, focus, quit, touches), rendered frames out.
#include <SDL.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Letterbox.h"
#include "engine/sdl/FrameRenderer.h"
#include "engine/sdl/TouchTranslator.h"

class SdlBackend : public Backend {
 public:
  /// `window` may be null (rendering into a surface: nothing to poll but quit).
  /// With `pauseWhenUnfocused`, losing focus or being minimised stands the loop still.
  SdlBackend(SDL_Window* window, SDL_Renderer* renderer, bool pauseWhenUnfocused = true);
  /// A backend that only shows a recorded run on a game screen of `width` × `height` pixels (the
  /// record's, given to its engine), fitted into the window: touches and keys are not passed on,
  /// a tap or Esc asks to leave (LeaveRequested), and it never stands still.
  static std::unique_ptr<SdlBackend> Watching(SDL_Window* window, SDL_Renderer* renderer, int width, int height);
  ~SdlBackend() override;

  void AttachTo(Engine& engine) override;
  bool PollEvents() override;
  bool IsPaused() const override { return _pauseWhenUnfocused && (!_focused || _minimised || _background); }
  void Draw(Engine& engine) override;
  bool LeaveRequested() const override { return _leaveRequested; }
  void SetDrawing(bool drawing) override { _drawing = drawing; }

  /// The next drawn frame is also written to `path` as a PNG.
  void RequestScreenshot(std::string path) { _screenshotPath = std::move(path); }
  /// Whether the last requested screenshot was written, and why not.
  bool screenshotWritten() const { return _screenshotWritten; }
  const std::string& screenshotError() const { return _screenshotError; }
  /// Frames drawn so far.
  std::uint64_t framesDrawn() const { return _framesDrawn; }
  FrameRenderer& frame() { return *_frame; }
  TouchTranslator& touches() { return _touches; }
  /// Reads the window and drawable sizes again: where the game's area sits in them (drawing,
  /// touches). The game's screen size stays as it was chosen at the start (and is given to the
  /// engine, once there is one).
  void UpdateSize();
  /// The game's screen size, pixels: the 9:16 area of the first window.
  int gameWidth() const { return _width; }
  int gameHeight() const { return _height; }
  const Letterbox& gameArea() const { return _area; }
  /// Full screen at the desktop's resolution, or back to the window (F11).
  void ToggleFullscreen();

 protected:
  /// Chooses the game's screen again from the output as it is now; with `allowTaller`, an output
  /// taller than 9:16 is the whole screen (a phone's browser page).
  void ChooseScreen(bool allowTaller);

 private:
  void HandleWindowEvent(const SDL_WindowEvent& e);
  /// Esc, Enter and M press controls (engine/ui/KeyCommands); F11 toggles full screen.
  void HandleKey(const SDL_KeyboardEvent& e);

  SDL_Window* _window;
  SDL_Renderer* _renderer;
  /// The engine this backend belongs to (null until it is made).
  Engine* _engine = nullptr;
  std::unique_ptr<FrameRenderer> _frame;
  TouchTranslator _touches;
  bool _pauseWhenUnfocused;
  bool _focused = true;
  bool _minimised = false;
  bool _background = false;
  bool _quit = false;
  bool _watching = false;
  bool _leaveRequested = false;
  bool _drawing = true;
  int _width = 0, _height = 0;
  Letterbox _area;
  std::string _screenshotPath;
  bool _screenshotWritten = false;
  std::string _screenshotError;
  std::uint64_t _framesDrawn = 0;
};

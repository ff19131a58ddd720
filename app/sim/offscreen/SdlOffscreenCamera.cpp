// The simulator's offscreen camera module (flarewisp-offscreen.so): SDL's software renderer.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fmt/format.h>

#include <filesystem>

#include "app/sim/OffscreenCamera.h"
#include "engine/sdl/FrameRenderer.h"

namespace {

class SdlOffscreenCamera : public OffscreenCamera {
 public:
  ~SdlOffscreenCamera() override {
    _frame.reset();
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_surface) SDL_FreeSurface(_surface);
    if (_ttf) TTF_Quit();
  }

  bool Open(int width, int height, const std::string& folder, std::string& error) override {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder)) {
      error = "cannot create screenshot folder " + folder + (ec ? ": " + ec.message() : "");
      return false;
    }
    _surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (_surface) _renderer = SDL_CreateSoftwareRenderer(_surface);
    if (!_renderer) {
      error = std::string("cannot make an offscreen renderer: ") + SDL_GetError();
      return false;
    }
    _ttf = TTF_Init() == 0;  // without fonts the labels are left out, the rest is drawn
    _frame = std::make_unique<FrameRenderer>(_renderer);
    _width = width;
    _height = height;
    _folder = folder;
    return true;
  }

  bool Capture(Engine& engine, unsigned long long frame, std::string& error) override {
    if (!_frame) return false;
    _frame->Render(engine, _width, _height);
    const std::string path = (std::filesystem::path(_folder) / fmt::format("frame-{:06}.png", frame)).string();
    std::string why;
    if (!_frame->SaveScreenshot(path, &why)) {
      error = "cannot write " + path + ": " + why;
      return false;
    }
    return true;
  }

 private:
  SDL_Surface* _surface = nullptr;
  SDL_Renderer* _renderer = nullptr;
  std::unique_ptr<FrameRenderer> _frame;
  bool _ttf = false;
  int _width = 0, _height = 0;
  std::string _folder;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) OffscreenCamera* flarewisp_offscreen_entry() {
  return new SdlOffscreenCamera();
}

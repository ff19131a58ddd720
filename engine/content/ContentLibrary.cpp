// Generated content, made on first request and kept for the life of the process.
#include "platform/Content.h"

#include <future>
#include <map>

#include "engine/content/IconSprites.h"
#include "engine/content/MusicLoop.h"
#include "engine/content/ShapeSprites.h"
#include "engine/content/SoundEffects.h"
#include "engine/content/SpriteCanvas.h"

SpriteRef ContentLibrary::Sprite(const std::string& name) {
  static std::map<std::string, SpriteRef, std::less<>> cache;
  auto& s = cache[name];
  if (!s) s = MakeShapeSpriteNamed(name);
  if (!s) s = MakeIconSpriteNamed(name);
  if (!s) {
    // Unknown names still draw something: a plain white square, named as asked.
    s = MakeAlphaSprite(name, 1, 1, [](Vector2) { return 1.0f; });
  }
  return s;
}

AudioClipRef ContentLibrary::Clip(const std::string& name) {
  static std::map<std::string, AudioClipRef, std::less<>> cache;
  auto& c = cache[name];
  if (!c && name == "music") {
    // Made on a worker thread: players start it once it is ready, a moment after the first frame.
    auto later = std::make_shared<AudioClip>();
    later->name = name;
    later->sampleRate = kMusicSampleRate;
#ifdef __EMSCRIPTEN__
    // A page has no worker threads: the loop is made on the main thread when someone waits for
    // it (the web runner does, right after the first frame).
    constexpr auto kLaunch = std::launch::deferred;
#else
    constexpr auto kLaunch = std::launch::async;
#endif
    later->made = std::async(kLaunch, [] { return MakeMusicLoop(); }).share();
    c = later;
  }
  if (!c) c = MakeSoundEffectNamed(name);
  if (!c) {
    auto silence = std::make_shared<AudioClip>();
    silence->name = name;
    silence->samples.assign(441, 0.0f);
    c = silence;
  }
  return c;
}

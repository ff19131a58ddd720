// Generated content, made on first request (or ahead, on worker threads) and kept for the life
// of the process. The makers are pure functions of the name, so where one runs changes nothing,
// and a sprite or clip never changes once made: every engine of the process shares them, and the
// store's lock is only held while it is asked.
#include <future>
#include <map>
#include <mutex>

#include "engine/content/IconSprites.h"
#include "engine/content/MusicLoop.h"
#include "engine/content/ShapeSprites.h"
#include "engine/content/SoundEffects.h"
#include "engine/content/SpriteCanvas.h"
#include "platform/Content.h"

namespace {
#ifdef __EMSCRIPTEN__
// A browser page has no worker threads: what would be made on one is made on the main thread
// when it is first waited for (the web runner waits for the music right after the first frame).
constexpr auto kLaunch = std::launch::deferred;
#else
constexpr auto kLaunch = std::launch::async;
#endif

SpriteRef MakeSprite(const std::string& name) {
  SpriteRef s = MakeShapeSpriteNamed(name);
  if (!s) s = MakeIconSpriteNamed(name);
  // Unknown names still draw something: a plain white square, named as asked.
  if (!s) s = MakeAlphaSprite(name, 1, 1, [](Vector2) { return 1.0f; });
  return s;
}

AudioClipRef MakeClip(const std::string& name) {
  AudioClipRef c;
  if (name == "music") {
    // Made on a worker thread: players start it once it is ready, a moment after the first frame.
    auto later = std::make_shared<AudioClip>();
    later->name = name;
    later->sampleRate = kMusicSampleRate;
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

template <typename Ref>
struct Store {
  std::mutex mutex;
  std::map<std::string, Ref, std::less<>> made;
  std::map<std::string, std::future<Ref>, std::less<>> coming;

  Ref Get(const std::string& name, Ref (*make)(const std::string&)) {
    std::lock_guard lock(mutex);
    auto& r = made[name];
    if (r) return r;
    if (auto it = coming.find(name); it != coming.end()) {
      r = it->second.get();
      coming.erase(it);
    } else {
      r = make(name);
    }
    return r;
  }
  void Prepare(std::initializer_list<const char*> names, Ref (*make)(const std::string&)) {
    std::lock_guard lock(mutex);
    for (const char* n : names)
      if (!made.count(n) && !coming.count(n)) coming.emplace(n, std::async(kLaunch, make, std::string(n)));
  }
  void Finish() {
    std::lock_guard lock(mutex);
    for (auto& [name, ref] : coming) made[name] = ref.get();
    coming.clear();
  }
};

Store<SpriteRef>& Sprites() {
  static Store<SpriteRef> s;
  return s;
}
Store<AudioClipRef>& Clips() {
  static Store<AudioClipRef> s;
  return s;
}
}  // namespace

SpriteRef ContentLibrary::Sprite(const std::string& name) { return Sprites().Get(name, MakeSprite); }

AudioClipRef ContentLibrary::Clip(const std::string& name) { return Clips().Get(name, MakeClip); }

void ContentLibrary::FinishPreparing() {
  Clips().Finish();
  Sprites().Finish();
}

void ContentLibrary::PrepareAll() {
  // The longest first: each starts on its own thread (the music makes itself in the background
  // anyway).
  Clips().Prepare({"resurrect", "powerup", "high_score", "stage_up", "death", "coin", "powerup_end", "click", "throw"},
                  MakeClip);
  Sprites().Prepare(
      {"icon_settings", "icon_star", "icon_stamina", "icon_palette", "icon_score", "icon_gravity", "icon_lock",
       "icon_trophy",   "icon_play", "icon_heart",   "icon_close",   "icon_coin",  "glow_disc",    "square",
       "rounded_bar",   "ring",      "dot",          "panel",        "switch_on",  "switch_off"},
      MakeSprite);
}

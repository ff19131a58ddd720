// Generated content, made on first request (or ahead, on worker threads) and kept for the life
// of the process; a sprite's pixels are drawn when first read (Sprite::Pixels) unless a worker
// drew them ahead. The makers are pure functions of the name, so where one runs changes nothing,
// and a sprite or clip never changes once made: every engine of the process shares them, and the
// store's lock is only held while it is asked.
#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

// A sprite's pixels are drawn on first use; the workers of PrepareAll draw them ahead.
SpriteRef MakeSpriteDrawn(const std::string& name) {
  SpriteRef s = MakeSprite(name);
  s->Pixels();
  return s;
}

// Set while a program ends: music still being made stops.
std::atomic<bool> g_stopMusic{false};
// The worker making the music (StartBackgroundMaking), guarded by the clips' lock.
std::future<void> g_musicWorker;

// MakeSoundsOnFirstUse: sounds asked for are promises, made on their first play or ahead; the
// ones not made yet wait here. Both guarded by the clips' lock.
bool g_soundsOnFirstUse = false;
std::vector<std::shared_future<AudioClipRef>> g_soundsToMake;

AudioClipRef MakeSoundNow(const std::string& name) {
  AudioClipRef c = MakeSoundEffectNamed(name);
  if (!c) {
    auto silence = std::make_shared<AudioClip>();
    silence->name = name;
    silence->samples.assign(441, 0.0f);
    c = silence;
  }
  return c;
}

AudioClipRef MakeClip(const std::string& name) {
  AudioClipRef c;
  if (name == "music") {
    // Made when first waited for (an offline mix), or on a worker thread once the desktop shows
    // its first frame (StartBackgroundMaking): players start it once it is ready.
    auto later = std::make_shared<AudioClip>();
    later->name = name;
    later->sampleRate = kMusicSampleRate;
    later->made = std::async(std::launch::deferred, [] { return MakeMusicLoop(&g_stopMusic); }).share();
    c = later;
  }
  if (!c && g_soundsOnFirstUse) {
    auto promised = std::make_shared<AudioClip>();
    promised->name = name;
    promised->made = std::async(std::launch::deferred, [name] { return MakeSoundNow(name); }).share();
    g_soundsToMake.push_back(promised->made);
    c = promised;
  }
  return c ? c : MakeSoundNow(name);
}

template <typename Ref>
struct Store {
  /// One thing to make ahead: whoever takes it first (a worker, or a request) makes it.
  struct Job {
    explicit Job(std::string n) : name(std::move(n)), result(promise.get_future().share()) {}
    std::string name;
    std::atomic<bool> taken{false};
    std::promise<Ref> promise;
    std::shared_future<Ref> result;
  };
  std::mutex mutex;
  std::map<std::string, Ref, std::less<>> made;
  std::map<std::string, std::shared_ptr<Job>, std::less<>> coming;
  std::vector<std::future<void>> workers;

  Ref Get(const std::string& name, Ref (*make)(const std::string&)) {
    std::lock_guard lock(mutex);
    auto& r = made[name];
    if (r) return r;
    if (auto it = coming.find(name); it != coming.end()) {
      Job& job = *it->second;
      r = job.taken.exchange(true) ? job.result.get() : make(name);
      coming.erase(it);
    } else {
      r = make(name);
    }
    return r;
  }
  /// The jobs in the order given, on at most `threads` workers.
  void Prepare(std::initializer_list<const char*> names, Ref (*make)(const std::string&), unsigned threads) {
    std::lock_guard lock(mutex);
    auto queue = std::make_shared<std::vector<std::shared_ptr<Job>>>();
    for (const char* n : names)
      if (!made.count(n) && !coming.count(n))
        queue->push_back(coming.emplace(n, std::make_shared<Job>(n)).first->second);
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    threads = std::min<unsigned>(threads, static_cast<unsigned>(queue->size()));
    for (unsigned t = 0; t < threads; ++t)
      workers.push_back(std::async(kLaunch, [queue, next, make] {
        for (std::size_t i; (i = (*next)++) < queue->size();) {
          Job& job = *(*queue)[i];
          if (!job.taken.exchange(true)) job.promise.set_value(make(job.name));
        }
      }));
  }
  void Finish() {
    std::lock_guard lock(mutex);
    for (auto& w : workers) w.get();
    workers.clear();
    // Every job left was taken by a worker, now done.
    for (auto& [name, job] : coming) made[name] = job->result.get();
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
  // Music not made by now is not waited for: it stops, and a later request makes it again.
  Store<AudioClipRef>& clips = Clips();
  std::lock_guard lock(clips.mutex);
  if (auto it = clips.made.find("music"); it != clips.made.end() && it->second && it->second->made.valid()) {
    g_stopMusic = true;
    if (g_musicWorker.valid()) g_musicWorker.get();
    const bool made = it->second->made.get() != nullptr;
    g_stopMusic = false;
    if (!made) clips.made.erase(it);
  }
}

void ContentLibrary::StartBackgroundMaking() {
  Store<AudioClipRef>& clips = Clips();
  std::lock_guard lock(clips.mutex);
  auto it = clips.made.find("music");
  if (it == clips.made.end() || !it->second || !it->second->made.valid() || g_musicWorker.valid()) return;
#ifndef __EMSCRIPTEN__
  // The first wait makes it, on this worker.
  g_musicWorker = std::async(std::launch::async, [clip = it->second] { clip->made.wait(); });
#endif
}

void ContentLibrary::MakeSoundsOnFirstUse() {
  std::lock_guard lock(Clips().mutex);
  g_soundsOnFirstUse = true;
}

bool ContentLibrary::MakeOneSoundAhead() {
  std::shared_future<AudioClipRef> next;
  {
    std::lock_guard lock(Clips().mutex);
    if (g_soundsToMake.empty()) return false;
    next = g_soundsToMake.back();
    g_soundsToMake.pop_back();
  }
  next.wait();  // makes it, unless a play did already
  return true;
}

void ContentLibrary::PrepareAll() {
  // The longest first, on a few threads beside the main one (which opens the window meanwhile);
  // the music makes itself on its own thread.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 4u) - 1;
  Clips().Prepare({"resurrect", "powerup", "high_score", "stage_up", "death", "coin", "powerup_end", "click", "throw"},
                  MakeClip, threads);
  Sprites().Prepare(
      {"icon_settings", "icon_star", "icon_stamina", "icon_palette", "icon_score", "icon_gravity", "icon_lock",
       "icon_trophy",   "icon_play", "icon_heart",   "icon_close",   "icon_coin",  "glow_disc",    "square",
       "rounded_bar",   "ring",      "dot",          "panel",        "switch_on",  "switch_off"},
      MakeSpriteDrawn, threads);
}

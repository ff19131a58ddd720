#include "platform/Audio.h"

#include <algorithm>
#include <chrono>

#include "platform/FrameScheduler.h"
#include "platform/GameObject.h"

namespace {
AudioOutput* g_output = nullptr;
std::function<void(const AudioClip&, float)> g_observer;
}  // namespace

const AudioClip* MadeClip(const AudioClip& clip, bool wait) {
  if (!clip.made.valid()) return &clip;
  if (!wait && clip.made.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
  return clip.made.get().get();
}

void Audio::SetOutput(AudioOutput* output) { g_output = output; }
AudioOutput* Audio::output() { return g_output; }
void Audio::SetPlayObserver(std::function<void(const AudioClip&, float)> observer) { g_observer = std::move(observer); }
void Audio::NotifyPlayed(const AudioClip& clip, float volume) {
  if (g_observer) g_observer(clip, volume);
}

const AudioClip& Audio::StreakStep(const AudioClipRef& ref, double time) {
  const AudioClip& clip = *ref;
  if (clip.streakWindow <= 0 || clip.streak.empty()) return clip;
  // A clock that went back (a new scene) starts a new streak too.
  const double gap = time - clip.streakLast;
  std::size_t& length = clip.streakLength;
  length = length > 0 && gap >= 0 && gap < clip.streakWindow ? length + 1 : 1;
  clip.streakLast = time;
  if (length == 1) return clip;
  const AudioClip* step = clip.streak[std::min(length - 2, clip.streak.size() - 1)].get();
  return step ? *step : clip;
}

AudioSource::~AudioSource() = default;

void AudioSource::PlayOneShot(const AudioClipRef& c, float volumeScale) {
  if (!c || !enabled() || !gameObject().activeInHierarchy()) return;
  float v = std::clamp(volume * volumeScale, 0.0f, 1.0f);
  Audio::NotifyPlayed(*c, v);
  if (g_output) g_output->PlayOneShot(c->streak.empty() ? *c : Audio::StreakStep(c, Time::time()), v);
}

void AudioSource::StartLoop() {
  g_output->StartLoop(this, *clip, std::clamp(volume, 0.0f, 1.0f));
  for (const auto& [layer, gain] : _layerGains) g_output->SetLoopLayerGain(this, layer, gain);
}

void AudioSource::Play() {
  _playing = true;
  if (!clip || !enabled() || !g_output) return;
  if (loop)
    StartLoop();
  else
    g_output->PlayOneShot(*clip, std::clamp(volume, 0.0f, 1.0f));
}

void AudioSource::Stop() {
  _playing = false;
  if (g_output) g_output->StopLoop(this);
}

void AudioSource::SetLayerGain(const std::string& layer, float gain) {
  gain = std::clamp(gain, 0.0f, 1.0f);
  auto it = std::find_if(_layerGains.begin(), _layerGains.end(), [&](const auto& g) { return g.first == layer; });
  if (it == _layerGains.end())
    _layerGains.emplace_back(layer, gain);
  else if (it->second == gain)
    return;
  else
    it->second = gain;
  if (g_output && _playing && loop && clip && enabled()) g_output->SetLoopLayerGain(this, layer, gain);
}

void AudioSource::OnFirstFrame() {
  if (playOnStart) Play();
}

void AudioSource::OnEnabledChanged(bool enabled) {
  if (!g_output || !_playing || !loop || !clip) return;
  if (enabled)
    StartLoop();
  else
    g_output->StopLoop(this);
}

void AudioSource::OnDetaching() {
  if (g_output) g_output->StopLoop(this);
}

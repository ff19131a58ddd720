/*
 * Decides what should sound and passes it to the audio output, which may be absent. One-shots are
 * clamped, reported to the observer and sent off, with quick repeats stepping through a clip's
 * streak. Loops are tracked by the source's playing flag and its layer gains, so that a loop
 * stopped by a hold or by disabling can be started again as it was.
 */
#include "platform/Audio.h"

#include <algorithm>
#include <chrono>

#include "engine/Engine.h"
#include "platform/FrameScheduler.h"
#include "platform/GameObject.h"

namespace {
// A hook of the host program (traces, tests), set on the thread that runs its engine.
thread_local std::function<void(const AudioClip&, float)> g_observer;
}  // namespace

// A clip with no future is used as it is. Otherwise the call blocks until the clip is made, or,
// with wait false, returns null while it is not ready.
const AudioClip* MadeClip(const AudioClip& clip, bool wait) {
  if (!clip.made.valid()) return &clip;
  if (!wait && clip.made.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
  return clip.made.get().get();
}

void Audio::SetOutput(AudioOutput* output) {
  if (Engine::HasCurrent())
    Engine::Current().SetAudioOutput(output);
  else
    Engine::ThreadAudioOutput() = output;
}
AudioOutput* Audio::output() {
  return Engine::HasCurrent() ? Engine::Current().audioOutput() : Engine::ThreadAudioOutput();
}
void Audio::SetPlayObserver(std::function<void(const AudioClip&, float)> observer) { g_observer = std::move(observer); }
void Audio::NotifyPlayed(const AudioClip& clip, float volume) {
  if (g_observer) g_observer(clip, volume);
}

const AudioClip& Audio::StreakStep(const AudioClip& clip, double time) {
  if (clip.streakWindow <= 0 || clip.streak.empty()) return clip;
  // Clips are shared by every engine; where a streak stands belongs to the one playing it. A
  // clock that went back (a new scene) starts a new streak too.
  Engine::Streak& streak = Engine::Current().StreakOf(clip);
  const double gap = time - streak.last;
  std::size_t& length = streak.length;
  // With a window of 1 s, plays at 0, 0.5 and 0.9 s have lengths 1, 2 and 3 and give the clip
  // itself, streak[0] and streak[1]. Longer streaks repeat the last step, and a gap of 1 s or more
  // starts over.
  length = length > 0 && gap >= 0 && gap < clip.streakWindow ? length + 1 : 1;
  streak.last = time;
  if (length == 1) return clip;
  const AudioClip* step = clip.streak[std::min(length - 2, clip.streak.size() - 1)].get();
  return step ? *step : clip;
}

void Audio::HoldLoops(bool hold) {
  if (!Engine::HasCurrent() || !Engine::Current().sceneIfMade()) return;
  AudioOutput* out = Engine::Current().audioOutput();
  if (!out) return;
  for (Component* c : Engine::Current().scene().components()) {
    auto* source = dynamic_cast<AudioSource*>(c);
    // The hold leaves the playing flag alone, so the same test finds the loops to restart when it
    // ends.
    if (!source || !source->_playing || !source->loop || !source->clip || !source->enabled()) continue;
    if (hold)
      out->StopLoop(source);
    else
      source->StartLoop(*out);
  }
}

AudioSource::~AudioSource() = default;

AudioOutput* AudioSource::Output() const { return isAttached() ? engine().audioOutput() : nullptr; }

void AudioSource::PlayOneShot(const AudioClipRef& c, float volumeScale) {
  if (!c || !enabled() || !gameObject().activeInHierarchy()) return;
  float v = std::clamp(volume * volumeScale, 0.0f, 1.0f);
  // Reported before the output is looked up, so an observer hears of plays even when there is no
  // output.
  Audio::NotifyPlayed(*c, v);
  if (AudioOutput* out = Output()) {
    // A sound made on its first play is made now (once per program).
    const AudioClip& clip = *MadeClip(*c, /*wait=*/true);
    out->PlayOneShot(clip.streak.empty() ? clip : Audio::StreakStep(clip, Time::time()), v);
  }
}

void AudioSource::StartLoop(AudioOutput& out) {
  out.StartLoop(this, *clip, std::clamp(volume, 0.0f, 1.0f));
  // Gains go out after the loop starts, so each start brings back the stored mix.
  for (const auto& [layer, gain] : _layerGains) out.SetLoopLayerGain(this, layer, gain);
}

void AudioSource::Play() {
  // Set before the checks, so a loop asked for while disabled starts once the source is enabled.
  _playing = true;
  AudioOutput* out = Output();
  if (!clip || !enabled() || !out) return;
  if (loop)
    StartLoop(*out);
  else
    out->PlayOneShot(*MadeClip(*clip, /*wait=*/true), std::clamp(volume, 0.0f, 1.0f));
}

void AudioSource::Stop() {
  _playing = false;
  if (AudioOutput* out = Output()) out->StopLoop(this);
}

// The gain is stored even when nothing plays, for StartLoop to apply later; an unchanged gain
// sends nothing.
void AudioSource::SetLayerGain(const std::string& layer, float gain) {
  gain = std::clamp(gain, 0.0f, 1.0f);
  auto it = std::find_if(_layerGains.begin(), _layerGains.end(), [&](const auto& g) { return g.first == layer; });
  if (it == _layerGains.end())
    _layerGains.emplace_back(layer, gain);
  else if (it->second == gain)
    return;
  else
    it->second = gain;
  AudioOutput* out = Output();
  if (out && _playing && loop && clip && enabled()) out->SetLoopLayerGain(this, layer, gain);
}

void AudioSource::OnFirstFrame() {
  if (playOnStart) Play();
}

void AudioSource::OnEnabledChanged(bool enabled) {
  AudioOutput* out = Output();
  if (!out || !_playing || !loop || !clip) return;
  if (enabled)
    StartLoop(*out);
  else
    out->StopLoop(this);
}

void AudioSource::OnDetaching() {
  // The output knows the loop by this source's address, so it must be stopped while the output can
  // still be reached.
  if (AudioOutput* out = Output()) out->StopLoop(this);
}

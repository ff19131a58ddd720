#include "platform/Audio.h"

#include <algorithm>

#include "platform/GameObject.h"

namespace {
AudioOutput* g_output = nullptr;
std::function<void(const AudioClip&, float)> g_observer;
}  // namespace

void Audio::SetOutput(AudioOutput* output) { g_output = output; }
AudioOutput* Audio::output() { return g_output; }
void Audio::SetPlayObserver(std::function<void(const AudioClip&, float)> observer) { g_observer = std::move(observer); }
void Audio::NotifyPlayed(const AudioClip& clip, float volume) {
  if (g_observer) g_observer(clip, volume);
}

AudioSource::~AudioSource() = default;

void AudioSource::PlayOneShot(const AudioClipRef& c, float volumeScale) {
  if (!c || !enabled() || !gameObject().activeInHierarchy()) return;
  float v = std::clamp(volume * volumeScale, 0.0f, 1.0f);
  Audio::NotifyPlayed(*c, v);
  if (g_output) g_output->PlayOneShot(*c, v);
}

void AudioSource::Play() {
  _playing = true;
  if (!clip || !enabled() || !g_output) return;
  if (loop)
    g_output->StartLoop(this, *clip, std::clamp(volume, 0.0f, 1.0f));
  else
    g_output->PlayOneShot(*clip, std::clamp(volume, 0.0f, 1.0f));
}

void AudioSource::Stop() {
  _playing = false;
  if (g_output) g_output->StopLoop(this);
}

void AudioSource::OnFirstFrame() {
  if (playOnStart) Play();
}

void AudioSource::OnEnabledChanged(bool enabled) {
  if (!g_output || !_playing || !loop || !clip) return;
  if (enabled)
    g_output->StartLoop(this, *clip, std::clamp(volume, 0.0f, 1.0f));
  else
    g_output->StopLoop(this);
}

void AudioSource::OnDetaching() {
  if (g_output) g_output->StopLoop(this);
}

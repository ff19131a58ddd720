#pragma once
// Sound players and clips. Clips are synthesised at start-up; the backend plays them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"

/// Mono 32-bit float samples.
struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples;
  /// Backend data (e.g. a mixer chunk), created lazily by the backend.
  mutable void* backendData = nullptr;
  float length() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0; }
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

/// Where sounds go: the SDL mixer on the desktop, nothing (or a recorder) headless.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  /// A voice that plays once and overlaps with the others. Volume 0 to 1 (more is clamped).
  virtual void PlayOneShot(const AudioClip& clip, float volume) = 0;
  /// A looping voice owned by `owner`; starting again replaces it.
  virtual void StartLoop(const void* owner, const AudioClip& clip, float volume) = 0;
  virtual void StopLoop(const void* owner) = 0;
};

class Audio {
 public:
  /// Null means silence.
  static void SetOutput(AudioOutput* output);
  static AudioOutput* output();
  /// Called for every one-shot actually played (after the enabled check): traces and tests.
  static void SetPlayObserver(std::function<void(const AudioClip&, float volume)> observer);
  static void NotifyPlayed(const AudioClip& clip, float volume);
};

/// A sound player. A disabled player plays nothing: one-shots are dropped and its loop stops,
/// to resume when it is enabled again.
class AudioSource : public ComponentOf<AudioSource> {
 public:
  AudioSource() = default;
  AudioSource(const AudioSource& o) : ComponentOf(o), clip(o.clip), loop(o.loop), volume(o.volume), playOnStart(o.playOnStart) {}
  ~AudioSource() override;

  AudioClipRef clip;
  bool loop = false;
  float volume = 1;
  bool playOnStart = false;

  void PlayOneShot(const AudioClipRef& clip, float volumeScale = 1);
  /// Plays `clip` (looping when `loop`); a disabled player starts it when enabled again.
  void Play();
  void Stop();
  bool isPlaying() const { return _playing; }

  void OnFirstFrame() override;

 protected:
  void OnEnabledChanged(bool enabled) override;
  void OnDetaching() override;

 private:
  bool _playing = false;
};

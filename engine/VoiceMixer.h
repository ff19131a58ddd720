#pragma once
// What a live sound device plays: one-shot voices (overlapping, a fixed number of them) over the
// loops of a LoopMixer, all mixed by the engine into mono float samples at the device's rate.
// The device's thread pulls them (MixInto); the game's thread adds and stops voices.
#include <cstddef>
#include <mutex>
#include <vector>

#include "engine/LoopMixer.h"
#include "platform/Audio.h"

class VoiceMixer {
 public:
  /// `voices`: one-shots heard at once; a new one past that replaces the oldest.
  explicit VoiceMixer(int outputRate, int voices = 16);

  /// `clip` must outlive its voice (the content library keeps every clip for the process).
  void PlayOneShot(const AudioClip& clip, float volume);
  LoopMixer& loops() { return _loops; }
  /// One-shots still sounding.
  std::size_t playing() const;
  int rate() const { return _rate; }

  /// Writes the next `frames` mono samples (loops, then one-shots added), unclipped. Thread-safe.
  void MixInto(float* out, int frames);

 private:
  struct Voice {
    const AudioClip* clip;
    float volume;
    /// Position in the clip's samples (clips at another rate are stepped through).
    double position;
    /// Start order, to find the oldest.
    unsigned long long started;
  };
  int _rate;
  std::size_t _maxVoices;
  LoopMixer _loops;
  mutable std::mutex _mutex;
  std::vector<Voice> _voices;
  unsigned long long _started = 0;
};

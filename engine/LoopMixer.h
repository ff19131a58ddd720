#pragma once
// The looping voices (the music): each loop's own samples plus its layers at gains that glide,
// resampled to the output rate, dipped for a moment when a pickup plays. Shared by the desktop
// mixer (on its audio thread) and the offline mixdown, so both sound the same.
#include <mutex>
#include <string>
#include <vector>

#include "platform/Audio.h"

class LoopMixer {
 public:
  /// `waitForClips`: a loop whose clip is still being made waits for it when it starts (offline
  /// rendering), instead of joining in once it is ready (a live device).
  explicit LoopMixer(int outputRate, bool waitForClips = false);

  /// `clip` must outlive the loop (the sound player that started it holds it). Starting again
  /// for the same owner replaces its loop.
  void Start(const void* owner, const AudioClip& clip, float volume);
  void Stop(const void* owner);
  void SetLayerGain(const void* owner, const std::string& layer, float gain);
  /// Every loop dips by `depth` (0 to 1) for `seconds`, then comes back.
  void Duck(float depth, float seconds);
  /// The dip a one-shot asks for (AudioClip::duck), held for its first moments only.
  void DuckFor(const AudioClip& oneShot);
  /// Adds the next `frames` mono samples of every loop into `out`. Thread-safe.
  void MixInto(float* out, int frames);
  std::size_t loopCount() const;

 private:
  struct Layer {
    const std::vector<float>* samples;
    std::string name;
    float gain, target;
  };
  struct Loop {
    const void* owner;
    const AudioClip* asked;
    /// Null until the clip is made.
    const AudioClip* clip;
    float volume;
    double position;
    std::vector<Layer> layers;
    std::vector<std::pair<std::string, float>> pendingGains;
  };
  static void Resolve(Loop& loop, bool wait);
  int _rate;
  bool _wait;
  mutable std::mutex _mutex;
  std::vector<Loop> _loops;
  float _duckGain = 1;
  float _duckDepth = 0;
  long _duckRemaining = 0;
};

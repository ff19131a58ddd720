#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/FrameClock.h"
#include "platform/Audio.h"

/// An audio output that plays nothing and remembers what it was asked to play.
class RecordingAudioOutput : public AudioOutput {
 public:
  struct Play {
    std::string clip;
    /// After the player's volume and scale, 0 to 1.
    float volume = 0;
    /// Scaled game time and frame of the play.
    double time = 0;
    std::uint64_t frame = 0;
  };

  /// The clocks a play is stamped with (the engine this output serves); without them, those of
  /// the calling thread's engine.
  void SetTimes(const FrameTimes* times) { _times = times; }

  void PlayOneShot(const AudioClip& clip, float volume) override;
  void StartLoop(const void* owner, const AudioClip& clip, float volume) override;
  void StopLoop(const void* owner) override;
  void SetLoopLayerGain(const void* owner, const std::string& layer, float gain) override;

  const std::vector<Play>& plays() const { return _plays; }
  /// One-shots played since start, kept or not.
  std::uint64_t playCount() const { return _playCount; }
  /// Off: one-shots are only counted, not kept (a long benchmark run would grow the list).
  void SetKeepPlays(bool keep) { _keepPlays = keep; }
  /// Names of the loops playing now, in the order they started.
  std::vector<std::string> loopsPlaying() const;
  /// The last gain set on `layer` of the playing loop of clip `loopClip`; -1 when none was set.
  float LayerGain(const std::string& loopClip, const std::string& layer) const;
  void Clear() { _plays.clear(); }

 private:
  struct Loop {
    const void* owner;
    std::string clip;
    std::vector<std::pair<std::string, float>> gains;
  };
  std::vector<Play> _plays;
  std::vector<Loop> _loops;
  std::uint64_t _playCount = 0;
  bool _keepPlays = true;
  const FrameTimes* _times = nullptr;
};

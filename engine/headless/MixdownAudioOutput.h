#pragma once
// Renders everything a run plays into one mono buffer, as the desktop mixer would hear it:
// one-shots at their volumes (streak steps included) over the loops with their layers and dips.
// Forwards every call to another output, so recording for traces and tests goes on.
#include <functional>
#include <string>
#include <vector>

#include "engine/LoopMixer.h"
#include "platform/Audio.h"

class MixdownAudioOutput : public AudioOutput {
 public:
  /// `now` gives the current time in seconds (the run's real time); `forward` may be null.
  MixdownAudioOutput(std::function<double()> now, AudioOutput* forward, int sampleRate = 44100);

  void PlayOneShot(const AudioClip& clip, float volume) override;
  void StartLoop(const void* owner, const AudioClip& clip, float volume) override;
  void StopLoop(const void* owner) override;
  void SetLoopLayerGain(const void* owner, const std::string& layer, float gain) override;

  /// Renders the loops up to `seconds` (the end of the run). Earlier times are ignored.
  void RenderUntil(double seconds);
  const std::vector<float>& samples() const { return _samples; }
  int sampleRate() const { return _rate; }
  /// 16-bit mono PCM WAV; samples past full scale are clipped. False when the file cannot be written.
  bool WriteWav(const std::string& path, std::string& error) const;

 private:
  void CatchUp();
  std::function<double()> _now;
  AudioOutput* _forward;
  int _rate;
  LoopMixer _loops;
  /// Loops are rendered up to here; one-shots may already reach further.
  std::size_t _rendered = 0;
  std::vector<float> _samples;
};

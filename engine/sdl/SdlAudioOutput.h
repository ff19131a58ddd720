#pragma once
// The sound device through SDL's own audio: the engine mixes every voice (VoiceMixer) and SDL's
// callback thread pulls the mix, converted by SDL to whatever the device takes.
#include <SDL.h>

#include <memory>

#include "engine/VoiceMixer.h"
#include "platform/Audio.h"

class SdlAudioOutput : public AudioOutput {
 public:
  /// Opens the default device; nullptr (silence) when there is none.
  static std::unique_ptr<SdlAudioOutput> Open(int voices = 16);
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;
  ~SdlAudioOutput() override;

  void PlayOneShot(const AudioClip& clip, float volume) override;
  void StartLoop(const void* owner, const AudioClip& clip, float volume) override;
  void StopLoop(const void* owner) override;
  void SetLoopLayerGain(const void* owner, const std::string& layer, float gain) override;

  VoiceMixer& mixer() { return _mixer; }
  int frequency() const { return _mixer.rate(); }

 private:
  SdlAudioOutput(SDL_AudioDeviceID device, int frequency, int channels, int voices);
  static void Fill(void* self, Uint8* stream, int bytes);
  SDL_AudioDeviceID _device = 0;
  int _channels;
  VoiceMixer _mixer;
  /// Mono scratch of the callback, sized once.
  std::vector<float> _scratch;
};

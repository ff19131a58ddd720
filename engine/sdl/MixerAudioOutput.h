#pragma once
// Sounds through SDL_mixer: one-shots on free channels (they overlap), loops through our own loop
// mixer on the mixer's music hook (layers and ducking need per-sample gains).
#include <SDL_mixer.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/LoopMixer.h"
#include "platform/Audio.h"

class MixerAudioOutput : public AudioOutput {
 public:
  /// Opens the audio device; returns nullptr (silence) when there is none.
  static std::unique_ptr<MixerAudioOutput> Open(int channels = 16);
  MixerAudioOutput(const MixerAudioOutput&) = delete;
  MixerAudioOutput& operator=(const MixerAudioOutput&) = delete;
  ~MixerAudioOutput() override;

  void PlayOneShot(const AudioClip& clip, float volume) override;
  void StartLoop(const void* owner, const AudioClip& clip, float volume) override;
  void StopLoop(const void* owner) override;
  void SetLoopLayerGain(const void* owner, const std::string& layer, float gain) override;
  /// Loops playing now.
  std::size_t loopCount() const { return _loopMixer.loopCount(); }

  /// The clip converted to the device's format (converted once, then reused); nullptr on failure.
  Mix_Chunk* ChunkFor(const AudioClip& clip);
  int frequency() const { return _frequency; }
  Uint16 format() const { return _format; }
  int channels() const { return _channels; }

 private:
  MixerAudioOutput(int frequency, Uint16 format, int channels, int mixChannels);
  struct Converted {
    const AudioClip* clip;
    const float* samples;
    std::size_t count;
    std::vector<Uint8> bytes;
    Mix_Chunk* chunk;
  };

  int _frequency;
  Uint16 _format;
  int _channels;
  int _mixChannels;
  std::uint32_t _generation;
  std::vector<std::unique_ptr<Converted>> _converted;
  LoopMixer _loopMixer;
  /// Mono scratch of the music hook, sized once.
  std::vector<float> _scratch;
  static void MixLoops(void* self, Uint8* stream, int bytes);
};

/*
 * Plays the engine's mix through an SDL device opened for 44.1 kHz stereo floats. The play and
 * loop calls only pass requests to the mixer; sound is produced when SDL's audio thread calls
 * Fill, which mixes mono blocks and copies each sample to every channel. Open must finish the
 * object before unpausing the device, since the callback uses it from then on.
 */
#include "engine/sdl/SdlAudioOutput.h"

#include <algorithm>

namespace {
constexpr int kScratchFrames = 4096;
}  // namespace

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open(int voices) {
  if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioOutput::Fill;
  // The callback's data is set once the output exists; until it is unpaused it is not called.
  auto output = std::unique_ptr<SdlAudioOutput>(new SdlAudioOutput(0, want.freq, want.channels, voices));
  // Set before opening, because SDL copies the spec during that call.
  want.userdata = output.get();
  SDL_AudioSpec got{};
  // SDL converts from the asked format, rate and channels to the device's own.
  output->_device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (output->_device == 0) {
    // With `_device` still 0 the destructor returns early, so the subsystem is released only by
    // the next line.
    output.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(output->_device, 0);
  return output;
}

SdlAudioOutput::SdlAudioOutput(SDL_AudioDeviceID device, int frequency, int channels, int voices)
    : _device(device), _channels(channels), _mixer(frequency, voices), _scratch(kScratchFrames) {}

SdlAudioOutput::~SdlAudioOutput() {
  if (_device == 0) return;
  // Closing comes first: it ends the callback, which uses `_mixer` and `_scratch`, before those
  // members are destroyed.
  SDL_CloseAudioDevice(_device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::PlayOneShot(const AudioClip& clip, float volume) { _mixer.PlayOneShot(clip, volume); }

void SdlAudioOutput::StartLoop(const void* owner, const AudioClip& clip, float volume) {
  _mixer.loops().Start(owner, clip, volume);
}

void SdlAudioOutput::StopLoop(const void* owner) { _mixer.loops().Stop(owner); }

void SdlAudioOutput::SetLoopLayerGain(const void* owner, const std::string& layer, float gain) {
  _mixer.loops().SetLayerGain(owner, layer, gain);
}

// On SDL's audio thread.
void SdlAudioOutput::Fill(void* data, Uint8* stream, int bytes) {
  auto* self = static_cast<SdlAudioOutput*>(data);
  auto* out = reinterpret_cast<float*>(stream);
  // A stereo float frame takes 8 bytes, so 8192 bytes make 1024 frames.
  int frames = bytes / static_cast<int>(sizeof(float)) / self->_channels;
  while (frames > 0) {
    // Longer requests are mixed in pieces that fit the scratch: 10000 frames run as 4096, 4096 and
    // 1808.
    const int n = std::min(frames, kScratchFrames);
    self->_mixer.MixInto(self->_scratch.data(), n);
    for (int k = 0; k < n; ++k) {
      const float v = std::clamp(self->_scratch[static_cast<std::size_t>(k)], -1.0f, 1.0f);
      for (int c = 0; c < self->_channels; ++c) *out++ = v;
    }
    frames -= n;
  }
}

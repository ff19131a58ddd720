#include "engine/sdl/MixerAudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {
std::atomic<std::uint32_t> g_nextGeneration{1};
constexpr int kScratchFrames = 4096;

int MixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

std::unique_ptr<MixerAudioOutput> MixerAudioOutput::Open(int channels) {
  if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  int freq = 0, ch = 0;
  Uint16 format = 0;
  if (!Mix_QuerySpec(&freq, &format, &ch)) {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  int mix = Mix_AllocateChannels(std::max(channels, 1));
  return std::unique_ptr<MixerAudioOutput>(new MixerAudioOutput(freq, format, ch, mix));
}

MixerAudioOutput::MixerAudioOutput(int frequency, Uint16 format, int channels, int mixChannels)
    : _frequency(frequency),
      _format(format),
      _channels(channels),
      _mixChannels(mixChannels),
      _generation(g_nextGeneration++),
      _loopMixer(frequency),
      _scratch(kScratchFrames) {
  Mix_GroupChannels(0, _mixChannels - 1, 1);
  Mix_HookMusic(&MixerAudioOutput::MixLoops, this);
}

MixerAudioOutput::~MixerAudioOutput() {
  Mix_HookMusic(nullptr, nullptr);
  Mix_HaltChannel(-1);
  for (auto& c : _converted)
    if (c->chunk) Mix_FreeChunk(c->chunk);
  _converted.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudioOutput::ChunkFor(const AudioClip& clip) {
  // backendData is a tag (generation and entry number), never a pointer: see TextureCache.
  auto tag = reinterpret_cast<std::uintptr_t>(clip.backendData);
  if (tag && (tag >> 20) == _generation) {
    std::size_t i = (tag & 0xFFFFF) - 1;
    if (i < _converted.size()) {
      const Converted& c = *_converted[i];
      if (c.clip == &clip && c.samples == clip.samples.data() && c.count == clip.samples.size()) return c.chunk;
    }
  }
  if (clip.samples.empty() || clip.sampleRate <= 0) return nullptr;

  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, 1, clip.sampleRate, _format, static_cast<Uint8>(_channels), _frequency) < 0)
    return nullptr;
  auto c = std::make_unique<Converted>();
  c->clip = &clip;
  c->samples = clip.samples.data();
  c->count = clip.samples.size();
  const int inBytes = static_cast<int>(clip.samples.size() * sizeof(float));
  cvt.len = inBytes;
  c->bytes.resize(static_cast<std::size_t>(inBytes) * std::max(1, cvt.len_mult));
  std::memcpy(c->bytes.data(), clip.samples.data(), static_cast<std::size_t>(inBytes));
  if (cvt.needed) {
    cvt.buf = c->bytes.data();
    if (SDL_ConvertAudio(&cvt) != 0) return nullptr;
    c->bytes.resize(static_cast<std::size_t>(cvt.len_cvt));
  }
  c->chunk = Mix_QuickLoad_RAW(c->bytes.data(), static_cast<Uint32>(c->bytes.size()));
  Mix_Chunk* chunk = c->chunk;
  _converted.push_back(std::move(c));
  clip.backendData = reinterpret_cast<void*>((static_cast<std::uintptr_t>(_generation) << 20) | _converted.size());
  return chunk;
}

void MixerAudioOutput::PlayOneShot(const AudioClip& clip, float volume) {
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk || volume <= 0) return;
  _loopMixer.DuckFor(clip);
  // A free one-shot channel, else the oldest one-shot gives way.
  int channel = Mix_GroupAvailable(1);
  if (channel < 0) channel = Mix_GroupOldest(1);
  if (channel < 0) return;
  Mix_Volume(channel, MixVolume(volume));
  Mix_PlayChannel(channel, chunk, 0);
}

void MixerAudioOutput::StartLoop(const void* owner, const AudioClip& clip, float volume) {
  _loopMixer.Start(owner, clip, volume);
}

void MixerAudioOutput::StopLoop(const void* owner) { _loopMixer.Stop(owner); }

void MixerAudioOutput::SetLoopLayerGain(const void* owner, const std::string& layer, float gain) {
  _loopMixer.SetLayerGain(owner, layer, gain);
}

// On the audio thread: the hook writes the stream (the one-shot channels are added after it).
void MixerAudioOutput::MixLoops(void* data, Uint8* stream, int bytes) {
  auto* self = static_cast<MixerAudioOutput*>(data);
  const int sampleBytes = SDL_AUDIO_BITSIZE(self->_format) / 8;
  const int frameBytes = sampleBytes * self->_channels;
  if (frameBytes <= 0) return;
  const bool s16 = self->_format == AUDIO_S16SYS, f32 = self->_format == AUDIO_F32SYS;
  int frames = bytes / frameBytes;
  while (frames > 0) {
    const int n = std::min(frames, kScratchFrames);
    std::fill_n(self->_scratch.begin(), n, 0.0f);
    self->_loopMixer.MixInto(self->_scratch.data(), n);
    for (int k = 0; k < n; ++k) {
      const float v = std::clamp(self->_scratch[static_cast<std::size_t>(k)], -1.0f, 1.0f);
      for (int c = 0; c < self->_channels; ++c) {
        if (s16) {
          const auto q = static_cast<Sint16>(std::lround(v * 32767.0f));
          std::memcpy(stream, &q, sizeof q);
        } else if (f32) {
          std::memcpy(stream, &v, sizeof v);
        } else {
          std::memset(stream, 0, static_cast<std::size_t>(sampleBytes));  // formats we never ask for
        }
        stream += sampleBytes;
      }
    }
    frames -= n;
  }
}

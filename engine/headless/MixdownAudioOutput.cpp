/*
 * Mixes what the game plays into one mono track in memory, which WriteWav can save as 16-bit PCM.
 * `_rendered` marks how far the loops have been mixed; each play, stop or gain call first brings
 * it up to the clock, so a change takes effect from that moment. One-shots are added whole from
 * that mark on, so `_samples` may already reach past it. Calls also go to `_forward` when there is
 * one.
 */
#include "engine/headless/MixdownAudioOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

MixdownAudioOutput::MixdownAudioOutput(std::function<double()> now, AudioOutput* forward, int sampleRate)
    : _now(std::move(now)), _forward(forward), _rate(sampleRate > 0 ? sampleRate : 44100), _loops(_rate, true) {}

void MixdownAudioOutput::RenderUntil(double seconds) {
  // Written this way round so that NaN is turned away too.
  if (!(seconds > 0)) return;
  const auto end = static_cast<std::size_t>(std::llround(seconds * _rate));
  if (end <= _rendered) return;
  // Only ever grows: one-shot tails may already lie beyond `end`.
  if (_samples.size() < end) _samples.resize(end, 0.0f);
  _loops.MixInto(_samples.data() + _rendered, static_cast<int>(end - _rendered));
  _rendered = end;
}

void MixdownAudioOutput::CatchUp() { RenderUntil(_now ? _now() : 0); }

void MixdownAudioOutput::PlayOneShot(const AudioClip& clip, float volume) {
  CatchUp();
  if (_forward) _forward->PlayOneShot(clip, volume);
  volume = std::clamp(volume, 0.0f, 1.0f);
  if (clip.samples.empty() || clip.sampleRate <= 0 || volume <= 0) return;
  _loops.DuckFor(clip);
  // Resampled as the desktop mixer converts a clip to the device rate.
  const double step = static_cast<double>(clip.sampleRate) / _rate;
  // A 22050 Hz clip at a 44100 Hz output has step 0.5, so 100 samples become 200; the last, at x =
  // 99.5, blends halfway to zero.
  const auto count = static_cast<std::size_t>(static_cast<double>(clip.samples.size()) / step);
  if (_samples.size() < _rendered + count) _samples.resize(_rendered + count, 0.0f);
  for (std::size_t k = 0; k < count; ++k) {
    const double x = static_cast<double>(k) * step;
    const auto i = static_cast<std::size_t>(x);
    const float f = static_cast<float>(x - static_cast<double>(i));
    const float a = clip.samples[i], b = i + 1 < clip.samples.size() ? clip.samples[i + 1] : 0.0f;
    _samples[_rendered + k] += volume * (a + (b - a) * f);
  }
}

void MixdownAudioOutput::StartLoop(const void* owner, const AudioClip& clip, float volume) {
  CatchUp();
  if (_forward) _forward->StartLoop(owner, clip, volume);
  _loops.Start(owner, clip, volume);
}

void MixdownAudioOutput::StopLoop(const void* owner) {
  // Mixes the loop up to now while it is still running; stopped first, it would lose that stretch.
  CatchUp();
  if (_forward) _forward->StopLoop(owner);
  _loops.Stop(owner);
}

void MixdownAudioOutput::SetLoopLayerGain(const void* owner, const std::string& layer, float gain) {
  CatchUp();
  if (_forward) _forward->SetLoopLayerGain(owner, layer, gain);
  _loops.SetLayerGain(owner, layer, gain);
}

namespace {
void Put16(std::FILE* f, std::uint16_t v) {
  const unsigned char b[2] = {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>(v >> 8)};
  std::fwrite(b, 1, 2, f);
}
void Put32(std::FILE* f, std::uint32_t v) {
  Put16(f, static_cast<std::uint16_t>(v & 0xFFFF));
  Put16(f, static_cast<std::uint16_t>(v >> 16));
}
}  // namespace

bool MixdownAudioOutput::WriteWav(const std::string& path, std::string& error) const {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) return (error = "cannot write " + path), false;
  const auto dataBytes = static_cast<std::uint32_t>(_samples.size() * 2);
  std::fwrite("RIFF", 1, 4, f.get());
  // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36.
  Put32(f.get(), 36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f.get());
  Put32(f.get(), 16);
  Put16(f.get(), 1);  // PCM
  Put16(f.get(), 1);  // mono
  Put32(f.get(), static_cast<std::uint32_t>(_rate));
  Put32(f.get(), static_cast<std::uint32_t>(_rate) * 2);
  Put16(f.get(), 2);
  Put16(f.get(), 16);
  std::fwrite("data", 1, 4, f.get());
  Put32(f.get(), dataBytes);
  for (float s : _samples) {
    // Overlapping sounds can sum past full scale; clamping first holds 1.5 at 32767 instead of
    // wrapping.
    const auto q = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    Put16(f.get(), static_cast<std::uint16_t>(q));
  }
  if (std::ferror(f.get())) return (error = "writing " + path + " failed"), false;
  return true;
}

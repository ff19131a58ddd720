/*
 * Mixes overlapping one-shot clips on top of the looping sounds into mono float samples.
 * PlayOneShot adds voices under the mutex, and each MixInto call clears the buffer, lets the loops
 * write first, adds the voices and drops the finished ones. A voice's position carries over
 * between calls, so a clip continues exactly where the last buffer ended.
 */
#include "engine/VoiceMixer.h"

#include <algorithm>

VoiceMixer::VoiceMixer(int outputRate, int voices)
    : _rate(outputRate > 0 ? outputRate : 44100),
      _maxVoices(static_cast<std::size_t>(std::max(voices, 1))),
      _loops(_rate) {
  _voices.reserve(_maxVoices);
}

void VoiceMixer::PlayOneShot(const AudioClip& clip, float volume) {
  volume = std::clamp(volume, 0.0f, 1.0f);
  if (clip.samples.empty() || clip.sampleRate <= 0 || volume <= 0) return;
  _loops.DuckFor(clip);
  std::lock_guard lock(_mutex);
  Voice voice{&clip, volume, 0, ++_started};
  if (_voices.size() < _maxVoices) {
    _voices.push_back(voice);
    return;
  }
  *std::min_element(_voices.begin(), _voices.end(),
                    [](const Voice& a, const Voice& b) { return a.started < b.started; }) = voice;
}

std::size_t VoiceMixer::playing() const {
  std::lock_guard lock(_mutex);
  return _voices.size();
}

void VoiceMixer::MixInto(float* out, int frames) {
  std::fill_n(out, frames, 0.0f);
  _loops.MixInto(out, frames);
  std::lock_guard lock(_mutex);
  for (Voice& v : _voices) {
    const std::vector<float>& s = v.clip->samples;
    // Clip samples per output sample: a 22050 Hz clip on a 44100 Hz device steps by 0.5, so every
    // other output is interpolated halfway between neighbours.
    const double step = static_cast<double>(v.clip->sampleRate) / _rate;
    for (int k = 0; k < frames; ++k) {
      const auto i = static_cast<std::size_t>(v.position);
      if (i >= s.size()) break;
      const float f = static_cast<float>(v.position - static_cast<double>(i));
      // Past the last sample the clip fades towards zero instead of reading out of bounds.
      const float a = s[i], b = i + 1 < s.size() ? s[i + 1] : 0.0f;
      out[k] += v.volume * (a + (b - a) * f);
      v.position += step;
    }
  }
  std::erase_if(_voices, [](const Voice& v) { return static_cast<std::size_t>(v.position) >= v.clip->samples.size(); });
}

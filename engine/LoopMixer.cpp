#include "engine/LoopMixer.h"

#include <algorithm>
#include <cmath>

namespace {
// Per-sample smoothing: layer gains settle in about 0.3 s, a duck falls in 15 ms and recovers in
// 0.25 s, so no gain change is ever a step.
float Coefficient(float seconds, int rate) { return 1.0f - std::exp(-1.0f / (seconds * static_cast<float>(rate))); }

float Sample(const std::vector<float>& s, std::size_t i, float f) {
  const std::size_t j = i + 1 < s.size() ? i + 1 : 0;
  return s[i] + (s[j] - s[i]) * f;
}
}  // namespace

LoopMixer::LoopMixer(int outputRate, bool waitForClips)
    : _rate(outputRate > 0 ? outputRate : 44100), _wait(waitForClips) {}

void LoopMixer::Resolve(Loop& loop, bool wait) {
  if (loop.clip) return;
  const AudioClip* clip = MadeClip(*loop.asked, wait);
  if (!clip) return;
  if (clip->samples.empty() || clip->sampleRate <= 0) return;
  loop.clip = clip;
  for (const AudioLayer& l : clip->layers)
    if (l.samples.size() == clip->samples.size()) loop.layers.push_back({&l.samples, l.name, l.gain, l.gain});
  for (const auto& [name, gain] : loop.pendingGains)
    for (Layer& y : loop.layers)
      if (y.name == name) y.gain = y.target = gain;
  loop.pendingGains.clear();
}

void LoopMixer::Start(const void* owner, const AudioClip& clip, float volume) {
  std::lock_guard lock(_mutex);
  std::erase_if(_loops, [owner](const Loop& l) { return l.owner == owner; });
  Loop loop{owner, &clip, nullptr, std::clamp(volume, 0.0f, 1.0f), 0, {}, {}};
  Resolve(loop, _wait);
  _loops.push_back(std::move(loop));
}

void LoopMixer::Stop(const void* owner) {
  std::lock_guard lock(_mutex);
  std::erase_if(_loops, [owner](const Loop& l) { return l.owner == owner; });
}

void LoopMixer::SetLayerGain(const void* owner, const std::string& layer, float gain) {
  std::lock_guard lock(_mutex);
  gain = std::clamp(gain, 0.0f, 1.0f);
  for (Loop& l : _loops)
    if (l.owner == owner) {
      if (!l.clip) {
        std::erase_if(l.pendingGains, [&](const auto& g) { return g.first == layer; });
        l.pendingGains.emplace_back(layer, gain);
      }
      for (Layer& y : l.layers)
        if (y.name == layer) y.target = gain;
    }
}

void LoopMixer::Duck(float depth, float seconds) {
  std::lock_guard lock(_mutex);
  _duckDepth = std::max(_duckDepth * (_duckRemaining > 0), std::clamp(depth, 0.0f, 1.0f));
  _duckRemaining = std::max(_duckRemaining, static_cast<long>(seconds * static_cast<float>(_rate)));
}

void LoopMixer::DuckFor(const AudioClip& oneShot) {
  if (oneShot.duck > 0) Duck(oneShot.duck, std::min(oneShot.length(), 0.3f));
}

std::size_t LoopMixer::loopCount() const {
  std::lock_guard lock(_mutex);
  return _loops.size();
}

void LoopMixer::MixInto(float* out, int frames) {
  std::lock_guard lock(_mutex);
  const float glide = Coefficient(0.3f, _rate), fall = Coefficient(0.015f, _rate), rise = Coefficient(0.25f, _rate);
  float duck = _duckGain;
  long remaining = _duckRemaining;
  bool any = false;
  for (Loop& loop : _loops) {
    Resolve(loop, false);
    if (!loop.clip) continue;
    any = true;
    const std::vector<float>& base = loop.clip->samples;
    const double step = static_cast<double>(loop.clip->sampleRate) / _rate;
    const double length = static_cast<double>(base.size());
    duck = _duckGain;
    remaining = _duckRemaining;
    for (int k = 0; k < frames; ++k) {
      const auto i = static_cast<std::size_t>(loop.position);
      const auto f = static_cast<float>(loop.position - static_cast<double>(i));
      float s = Sample(base, i, f);
      for (Layer& y : loop.layers) {
        y.gain += (y.target - y.gain) * glide;
        if (y.gain > 1e-4f) s += y.gain * Sample(*y.samples, i, f);
      }
      const float target = remaining > 0 ? 1 - _duckDepth : 1;
      duck += (target - duck) * (target < duck ? fall : rise);
      if (remaining > 0) --remaining;
      out[k] += s * loop.volume * duck;
      loop.position += step;
      if (loop.position >= length) loop.position -= length;
    }
  }
  // The duck runs on even while no loop plays.
  if (!any) {
    for (int k = 0; k < frames; ++k) {
      const float target = remaining > 0 ? 1 - _duckDepth : 1;
      duck += (target - duck) * (target < duck ? fall : rise);
      if (remaining > 0) --remaining;
    }
  }
  _duckGain = duck;
  _duckRemaining = remaining;
}

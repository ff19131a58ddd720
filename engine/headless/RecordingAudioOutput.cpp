#include "engine/headless/RecordingAudioOutput.h"

#include <algorithm>

#include "engine/Engine.h"

void RecordingAudioOutput::PlayOneShot(const AudioClip& clip, float volume) {
  ++_playCount;
  if (!_keepPlays) return;
  Play p{clip.name, std::clamp(volume, 0.0f, 1.0f), 0, 0};
  const FrameTimes* times = _times ? _times : Engine::HasCurrent() ? &Engine::Current().times() : nullptr;
  if (times) {
    p.time = times->time;
    p.frame = times->frameCount;
  }
  _plays.push_back(std::move(p));
}

void RecordingAudioOutput::StartLoop(const void* owner, const AudioClip& clip, float /*volume*/) {
  StopLoop(owner);
  _loops.push_back({owner, clip.name, {}});
}

void RecordingAudioOutput::StopLoop(const void* owner) {
  std::erase_if(_loops, [owner](const Loop& l) { return l.owner == owner; });
}

std::vector<std::string> RecordingAudioOutput::loopsPlaying() const {
  std::vector<std::string> names;
  for (auto& l : _loops) names.push_back(l.clip);
  return names;
}

void RecordingAudioOutput::SetLoopLayerGain(const void* owner, const std::string& layer, float gain) {
  for (auto& l : _loops)
    if (l.owner == owner) {
      std::erase_if(l.gains, [&](const auto& g) { return g.first == layer; });
      l.gains.emplace_back(layer, gain);
    }
}

float RecordingAudioOutput::LayerGain(const std::string& loopClip, const std::string& layer) const {
  for (auto& l : _loops)
    if (l.clip == loopClip)
      for (auto& [name, gain] : l.gains)
        if (name == layer) return gain;
  return -1;
}

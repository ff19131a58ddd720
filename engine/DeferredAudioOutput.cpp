#include "engine/DeferredAudioOutput.h"

#include <algorithm>
#include <chrono>

DeferredAudioOutput::DeferredAudioOutput(Opener open) {
  _shots.reserve(kQueuedShots);
  _opening = std::async(std::launch::async, std::move(open));
}

DeferredAudioOutput::~DeferredAudioOutput() { Close(); }

bool DeferredAudioOutput::Poll() {
  if (_settled) return true;
  if (_opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  Adopt(_opening.get());
  return true;
}

void DeferredAudioOutput::Wait() {
  if (_settled) return;
  Adopt(_opening.get());
}

void DeferredAudioOutput::Close() {
  // Nothing waiting is started on a device that is about to close.
  _loops.clear();
  _shots.clear();
  Wait();
  _device.reset();
}

void DeferredAudioOutput::Adopt(std::unique_ptr<AudioOutput> device) {
  _settled = true;
  _device = std::move(device);
  if (_device) {
    for (const PendingLoop& loop : _loops) {
      _device->StartLoop(loop.owner, *loop.clip, loop.volume);
      for (const auto& [layer, gain] : loop.gains) _device->SetLoopLayerGain(loop.owner, layer, gain);
    }
    for (const PendingShot& shot : _shots) _device->PlayOneShot(*shot.clip, shot.volume);
  }
  _loops.clear();
  _loops.shrink_to_fit();
  _shots.clear();
}

void DeferredAudioOutput::PlayOneShot(const AudioClip& clip, float volume) {
  if (Poll()) {
    if (_device) _device->PlayOneShot(clip, volume);
    return;
  }
  if (_shots.size() == kQueuedShots) _shots.erase(_shots.begin());
  _shots.push_back({&clip, volume});
}

void DeferredAudioOutput::StartLoop(const void* owner, const AudioClip& clip, float volume) {
  if (Poll()) {
    if (_device) _device->StartLoop(owner, clip, volume);
    return;
  }
  // Starting again replaces the loop.
  StopLoop(owner);
  _loops.push_back({owner, &clip, volume, {}});
}

void DeferredAudioOutput::StopLoop(const void* owner) {
  if (Poll()) {
    if (_device) _device->StopLoop(owner);
    return;
  }
  std::erase_if(_loops, [owner](const PendingLoop& l) { return l.owner == owner; });
}

void DeferredAudioOutput::SetLoopLayerGain(const void* owner, const std::string& layer, float gain) {
  if (Poll()) {
    if (_device) _device->SetLoopLayerGain(owner, layer, gain);
    return;
  }
  auto loop = std::find_if(_loops.begin(), _loops.end(), [owner](const PendingLoop& l) { return l.owner == owner; });
  if (loop == _loops.end()) return;
  auto it = std::find_if(loop->gains.begin(), loop->gains.end(), [&](const auto& g) { return g.first == layer; });
  if (it == loop->gains.end())
    loop->gains.emplace_back(layer, gain);
  else
    it->second = gain;
}

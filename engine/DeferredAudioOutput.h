#pragma once
// An audio output whose device opens on a worker thread: some drivers take a tenth of a second
// to find out that there is no sound card, which must not hold up the first frame.
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Audio.h"

/// Until the device is open, loops (with their layer gains) are remembered and the latest
/// one-shots queued; `Poll` (on the main thread) hands them over once it is. Every call to the
/// device is made on the thread that uses this output. An opener that finds no device leaves
/// silence.
class DeferredAudioOutput : public AudioOutput {
 public:
  using Opener = std::function<std::unique_ptr<AudioOutput>()>;
  /// Starts `open` on a worker thread at once.
  explicit DeferredAudioOutput(Opener open);
  DeferredAudioOutput(const DeferredAudioOutput&) = delete;
  DeferredAudioOutput& operator=(const DeferredAudioOutput&) = delete;
  /// Waits for the opener (a device is closed only after it was opened), then closes the device.
  ~DeferredAudioOutput() override;

  /// Takes the device once the opener is done; true from then on, with or without a device.
  bool Poll();
  /// Blocks until the opener is done, then takes the device.
  void Wait();
  /// The opened device; null while opening and when there is none.
  AudioOutput* device() const { return _device.get(); }
  /// Drops the device (before the library behind it shuts down).
  void Close();

  void PlayOneShot(const AudioClip& clip, float volume) override;
  void StartLoop(const void* owner, const AudioClip& clip, float volume) override;
  void StopLoop(const void* owner) override;
  void SetLoopLayerGain(const void* owner, const std::string& layer, float gain) override;

  /// One-shots kept while opening; older ones give way.
  static constexpr std::size_t kQueuedShots = 16;

 private:
  void Adopt(std::unique_ptr<AudioOutput> device);
  struct PendingLoop {
    const void* owner;
    const AudioClip* clip;
    float volume;
    std::vector<std::pair<std::string, float>> gains;
  };
  struct PendingShot {
    const AudioClip* clip;
    float volume;
  };
  std::future<std::unique_ptr<AudioOutput>> _opening;
  bool _settled = false;
  std::unique_ptr<AudioOutput> _device;
  std::vector<PendingLoop> _loops;
  std::vector<PendingShot> _shots;
};

#pragma once
// Sound players and clips. Clips are synthesised at start-up; the backend plays them.
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/NotCopied.h"

/// A part of a loop mixed over it at a gain the game sets while it plays (a music that builds).
struct AudioLayer {
  std::string name;
  /// As long as the loop's own samples.
  std::vector<float> samples;
  /// Gain until the game sets one, 0 to 1.
  float gain = 0;
};

/// Mono 32-bit float samples.
struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples;
  /// Loops only: extra parts mixed over `samples`, each at its own gain.
  std::vector<AudioLayer> layers;
  /// One-shots only: loops dip by this fraction (0 to 1) for a moment when it plays (pickups).
  float duck = 0;
  /// One-shots only: plays less than this many seconds apart form a streak, and the k-th repeat
  /// plays `streak[k - 1]` (the last one past its end): a rising run of coins.
  float streakWindow = 0;
  std::vector<std::shared_ptr<const AudioClip>> streak;
  /// A clip still to be made: a loop made on a worker thread (long music would hold up the first
  /// frame), or a sound made on its first play (ContentLibrary::MakeSoundsOnFirstUse). Its own
  /// samples stay empty; outputs play the made clip once it is ready.
  std::shared_future<std::shared_ptr<const AudioClip>> made;
  float length() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0; }
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

/// The clip that sounds for `clip`: itself, or the one it is being made into. Without `wait`,
/// null while that one is not ready yet.
const AudioClip* MadeClip(const AudioClip& clip, bool wait);

/// Where sounds go: the SDL mixer on the desktop, nothing (or a recorder) headless.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  /// A voice that plays once and overlaps with the others. Volume 0 to 1 (more is clamped).
  virtual void PlayOneShot(const AudioClip& clip, float volume) = 0;
  /// A looping voice owned by `owner`; starting again replaces it.
  virtual void StartLoop(const void* owner, const AudioClip& clip, float volume) = 0;
  virtual void StopLoop(const void* owner) = 0;
  /// The gain (0 to 1) of a layer of `owner`'s loop; unknown owners and layers are ignored.
  virtual void SetLoopLayerGain(const void* /*owner*/, const std::string& /*layer*/, float /*gain*/) {}
};

class Audio {
 public:
  /// The calling thread's engine's output (with no engine on the thread: the one the next
  /// engine made on it starts with). Null means silence.
  static void SetOutput(AudioOutput* output);
  static AudioOutput* output();
  /// Called for every one-shot actually played (after the enabled check): traces and tests.
  static void SetPlayObserver(std::function<void(const AudioClip&, float volume)> observer);
  static void NotifyPlayed(const AudioClip& clip, float volume);
  /// The clip to play for `clip` at `time` seconds: itself, or the step of its streak.
  static const AudioClip& StreakStep(const AudioClip& clip, double time);
  /// Stops the loops of the calling thread's engine's sound players on its output (`hold`), or
  /// starts those that should sound again: while another engine is heard in its place.
  static void HoldLoops(bool hold);
};

/// A sound player. A disabled player plays nothing: one-shots are dropped and its loop stops,
/// to resume when it is enabled again.
class AudioSource : public ComponentOf<AudioSource> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<AudioSource>(FieldOf("clip", &AudioSource::clip), FieldOf("volume", &AudioSource::volume),
                                   FieldOf("loop", &AudioSource::loop),
                                   FieldOf("playOnStart", &AudioSource::playOnStart));
  }
  AudioSource() = default;
  AudioSource(const AudioSource&) = default;
  ~AudioSource() override;

  AudioClipRef clip;
  bool loop = false;
  float volume = 1;
  bool playOnStart = false;

  void PlayOneShot(const AudioClipRef& clip, float volumeScale = 1);
  /// Plays `clip` (looping when `loop`); a disabled player starts it when enabled again.
  void Play();
  void Stop();
  bool isPlaying() const { return _playing; }
  /// Gain of a layer of the looping clip (see AudioLayer); kept across stops and restarts.
  void SetLayerGain(const std::string& layer, float gain);

  void OnFirstFrame() override;

 protected:
  void OnEnabledChanged(bool enabled) override;
  void OnDetaching() override;

 private:
  /// This player's engine's output; null while silent or unattached.
  AudioOutput* Output() const;
  void StartLoop(AudioOutput& out);
  friend class Audio;
  // A copy is not playing and sets no gains (the original's voice is the original's).
  NotCopied<bool> _playing;
  NotCopied<std::vector<std::pair<std::string, float>>> _layerGains;
};

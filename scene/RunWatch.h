#pragma once
// Watching a run record: the run played again on an engine of its own, drawn and heard like the
// game in the program's window, read-only (the touches are the record's). The game's engine stands
// still meanwhile; what it shares with the watched one on its thread (the preferences store, the
// data folder, the global random source, the kept best run, the sound of its loops) is put aside for the watch and
// given back at its end.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/RunRecord.h"

class Backend;
class CanvasGroup;
class Engine;
class GameObject;
class RunPlayer;

class RunWatch {
 public:
  /// A backend for the watched engine: the program's window with a game screen of exactly
  /// `width` × `height` pixels (the record's) fitted into it.
  using BackendMaker = std::function<std::unique_ptr<Backend>(int width, int height)>;

  /// How long the last frame of the run stays shown before the watch ends by itself, seconds.
  static constexpr double kLingerSeconds = 3;
  /// Behind its clock by more than this, seconds, a watched run catches up with frames it does not
  /// draw, at most kMaxUndrawnFrames before each drawn one.
  static constexpr double kCatchUpSeconds = 0.05;
  static constexpr int kMaxUndrawnFrames = 8;

  /// How long the label's "Tap to leave" stays before it fades, seconds of the run.
  static constexpr double kHintSeconds = 5;

  /// Starts watching `record`, the run of `player` (a name for the label over it; empty for a run
  /// from a file): null with the reason in `error` when this build cannot play it. Call between
  /// frames, never inside one. With `paced`, frames are played no faster than the record's clock
  /// (else as fast as they draw: timed runs, tests).
  static std::unique_ptr<RunWatch> Start(const RunRecord& record, const std::string& player,
                                         const BackendMaker& makeBackend, bool paced, std::string& error);
  ~RunWatch();
  RunWatch(const RunWatch&) = delete;
  RunWatch& operator=(const RunWatch&) = delete;

  /// Runs the next frame when it is due (paced) and returns whether the watch goes on: false once
  /// the viewer left, or the run ended and its last frame has been shown a moment. `quit` is set
  /// when the window was closed.
  bool Frame(bool& quit);

  /// The best score reached while the record played, as the game stores it (truncated).
  std::int32_t score() const;
  /// Every frame of the record has been played.
  bool finished() const;
  const RunRecord& record() const { return _record; }
  const std::string& player() const { return _player; }
  /// Seconds of the record played so far.
  double playedSeconds() const { return _tapeSeconds; }

  /// The label over the watched run, its two lines: whose run it is, and what it reached.
  static std::string Headline(const std::string& player);
  static std::string Details(std::int32_t score, double seconds);
  /// The label's object in the watched scene (it goes with the watch).
  const GameObject* label() const { return _label; }

 private:
  explicit RunWatch(const RunRecord& record, bool paced);
  /// Plays one frame (drawn or not); false when the viewer left or the window closed (`quit`).
  bool Step(bool draw, bool& quit);
  /// Puts the label over the watched scene (its own canvas, above the game's).
  void BuildLabel();

  struct Aside;
  RunRecord _record;
  bool _paced;
  std::unique_ptr<Aside> _aside;
  std::string _player;
  std::unique_ptr<RunPlayer> _run;
  std::unique_ptr<Engine> _engine;
  GameObject* _label = nullptr;
  CanvasGroup* _hint = nullptr;
  float _best = 0;
  double _tapeSeconds = 0;
  std::optional<double> _startedAt;
  std::optional<double> _endedAt;
};

/// The program's one watch at a time, started from the board (AppServices::WatchRun) or the
/// command line, and run by the program's frame loop in place of the game's frames.
namespace RunWatching {

/// Lets AppServices::WatchRun start watches on this thread, with backends from `makeBackend`.
/// With `quitAfter`, the program ends when a watch does (flarewisp --watch).
void Enable(RunWatch::BackendMaker makeBackend, bool paced, bool quitAfter = false);

/// Asks for a watch of `recordBytes` (a run record as the service or the data folder holds it),
/// the run of `player` (empty: a run from a file); it starts before the next frame. False when
/// watching is not enabled.
bool Request(const std::string& recordBytes, const std::string& player = "");

/// Ends the watch under way, if any, at once (the program is closing).
void Stop();

/// The frame loop's hook, before each frame of `program` (the program's own engine, which a closed
/// window or the end of `flarewisp --watch` asks to quit): runs a frame of the watch under way and
/// returns true; false when there is none (the program's engine runs its frame).
bool Frame(Engine& program);

/// The watch under way (null when none).
const RunWatch* Current();
/// Why the last requested record could not be watched, and the score the last finished watch
/// reached (-1 before one).
const std::string& LastError();
std::int32_t LastScore();

}  // namespace RunWatching

#pragma once
// Follows the running game and writes what happens to the trace: state, stage, high-score
// announcements, coins, launches, deaths, preference writes, power-ups, ad results and panel
// fades, samples every K frames, and a closing summary.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Event.h"
#include "ui/FadeState.h"

class BasePowerUp;
class CanvasGroupHelper;
class Engine;
class TraceLine;
class TraceWriter;

class GameTracer {
 public:
  GameTracer(TraceWriter& out, std::int64_t sampleEvery);
  GameTracer(const GameTracer&) = delete;
  GameTracer& operator=(const GameTracer&) = delete;
  ~GameTracer();

  /// Before the scene is built: preference writes and ad results (creation writes some).
  void BeforeScene(Engine& engine);
  /// After the scene is built: the game's events, the panels and the power-ups to watch.
  void AfterScene();
  /// After every frame: panel fades, power-up phases, samples.
  void AfterFrame();
  /// A "fields" line for every component with a field table on the objects named as in `names`
  /// ("*": every object), in the scene's order.
  void WriteFields(const std::vector<std::string>& names);
  /// The closing line.
  void WriteEnd();
  /// Lines of the script or bot that deserve a trace entry (taps).
  void Write(const TraceLine& line);
  /// Lines are written somewhere (without a trace nothing is formatted).
  bool tracing() const;
  /// Seconds of simulated time and the frame number for a line written now.
  double Now() const;
  std::uint64_t Frame() const;

  /// Launches seen so far (the bench and tests read it).
  std::uint64_t launches() const { return _launches; }
  std::uint64_t deaths() const { return _deaths; }

 private:
  struct Panel {
    CanvasGroupHelper* helper;
    FadeState state;
  };
  struct PowerUp {
    BasePowerUp* powerUp;
    bool spawned;
    bool used;
  };
  TraceLine Line(const char* ev) const;
  void Detach();

  TraceWriter& _out;
  std::int64_t _sampleEvery;
  Engine* _engine = nullptr;
  std::vector<Panel> _panels;
  std::vector<PowerUp> _powerUps;
  SubscriptionId _stateSub = 0, _stageSub = 0, _highScoreSub = 0, _paletteSub = 0, _launchSub = 0;
  bool _subscribed = false;
  std::uint64_t _launches = 0;
  std::uint64_t _deaths = 0;
};

#include "app/sim/GameTracer.h"

#include <cxxabi.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "app/sim/AdObserver.h"
#include "app/sim/TraceWriter.h"
#include "engine/Engine.h"
#include "game/GameManager.h"
#include "game/PlayerPalette.h"
#include "game/PreferenceKeys.h"
#include "level/ObstacleManager.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/Preferences.h"
#include "player/Player.h"
#include "player/TouchInput.h"
#include "powerups/BasePowerUp.h"
#include "ui/CanvasGroupHelper.h"

namespace {
const char* StateName(GameState s) {
  switch (s) {
    case GameState::NotStarted: return "NotStarted";
    case GameState::Playing: return "Playing";
    case GameState::Dead: return "Dead";
  }
  return "Unknown";
}

const char* FadeName(FadeState s) {
  switch (s) {
    case FadeState::FadedIn: return "FadedIn";
    case FadeState::FadedOut: return "FadedOut";
    case FadeState::FadingIn: return "FadingIn";
    case FadeState::FadingOut: return "FadingOut";
  }
  return "Unknown";
}

/// A component's fields as one JSON object, numbers in the trace's own format.
class TraceFields : public FieldSink {
 public:
  void Flag(const char* key, bool value) override { Add(key, value ? "true" : "false"); }
  void Integer(const char* key, long long value) override { Add(key, std::to_string(value)); }
  void Number(const char* key, double value) override { Add(key, TraceLine::FormatNumber(value)); }
  void Text(const char* key, const std::string& value) override { Add(key, Quoted(value)); }
  void Numbers(const char* key, std::span<const float> values) override {
    std::string list = "[";
    for (std::size_t i = 0; i < values.size(); ++i) list += (i ? "," : "") + TraceLine::FormatNumber(values[i]);
    Add(key, list + "]");
  }
  void Name(const char* key, const std::string* name) override { Add(key, name ? Quoted(*name) : "null"); }
  void Names(const char* key, std::span<const std::string* const> names) override {
    std::string list = "[";
    for (std::size_t i = 0; i < names.size(); ++i) list += (i ? "," : "") + (names[i] ? Quoted(*names[i]) : "null");
    Add(key, list + "]");
  }
  void NumberRows(const char* key, std::span<const float> values, std::size_t width) override {
    std::string rows = "[";
    for (std::size_t i = 0; i + width <= values.size(); i += width) {
      rows += i ? ",[" : "[";
      for (std::size_t k = 0; k < width; ++k) rows += (k ? "," : "") + TraceLine::FormatNumber(values[i + k]);
      rows += "]";
    }
    Add(key, rows + "]");
  }
  void Records(const char* key, std::size_t count, const std::function<void(std::size_t, FieldSink&)>& put) override {
    std::string list = "[";
    for (std::size_t i = 0; i < count; ++i) {
      TraceFields record;
      put(i, record);
      list += (i ? "," : "") + record.Finish();
    }
    Add(key, list + "]");
  }
  bool empty() const { return _text.empty(); }
  std::string Finish() const { return "{" + _text + "}"; }

 private:
  static std::string Quoted(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  void Add(const char* key, const std::string& value) {
    if (!_text.empty()) _text += ",";
    _text += Quoted(key) + ":" + value;
  }
  std::string _text;
};

/// The component's class name as the source spells it.
std::string ClassName(const Component& c) {
  const char* mangled = typeid(c).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && plain ? plain.get() : mangled;
}

/// A marker no stored text equals: reading it back means the key holds an integer.
const std::string kNotText = "\x1f(integer)";
}  // namespace

GameTracer::GameTracer(TraceWriter& out, std::int64_t sampleEvery) : _out(out), _sampleEvery(sampleEvery) {}

GameTracer::~GameTracer() { Detach(); }

double GameTracer::Now() const { return _engine ? _engine->clock().Now() : 0.0; }
std::uint64_t GameTracer::Frame() const { return _engine ? _engine->times().frameCount : 0; }

TraceLine GameTracer::Line(const char* ev) const { return TraceLine(ev, Now(), Frame()); }

void GameTracer::Write(const TraceLine& line) { _out.Write(line); }

bool GameTracer::tracing() const { return _out.enabled(); }

void GameTracer::BeforeScene(Engine& engine) {
  _engine = &engine;
  Preferences::SetWriteObserver([this](const std::string& key, const std::string& valueText) {
    if (!tracing()) return;
    TraceLine line = Line("pref");
    line.Str("key", key);
    if (Preferences::GetString(key, kNotText) == kNotText)
      line.Int("value", Preferences::GetInt(key, 0));
    else
      line.Str("value", valueText);
    Write(line);
    if (key == PreferenceKeys::Coins) Write(Line("coins").Int("value", GameManager::Coins()));
  });
  AdObserver::Observe([this](const std::string& placement, const char* result) {
    if (tracing()) Write(Line("ad").Str("placement", placement).Str("result", result));
  });
}

void GameTracer::AfterScene() {
  _stateSub = GameManager::OnGameStateChanged->Subscribe([this](GameState s) {
    if (s == GameState::Dead) ++_deaths;
    if (!tracing()) return;
    Write(Line("state").Str("value", StateName(s)));
    if (s == GameState::Dead) {
      Write(Line("death").Num("score", GameManager::Score()).Num("highScore", GameManager::HighScore()));
    }
  });
  _stageSub = GameManager::OnScoreStageChanged->Subscribe([this](int stage) {
    if (tracing()) Write(Line("stage").Int("value", stage));
  });
  _highScoreSub = GameManager::OnNewHighScoreRecorded->Subscribe([this] {
    if (tracing()) Write(Line("highscore_announced"));
  });
  _paletteSub = GameManager::OnPlayerPaletteChanged->Subscribe([this](const PlayerPalette* palette) {
    if (tracing()) Write(Line("palette").Str("name", palette ? palette->name() : std::string()));
  });
  _launchSub = TouchInput::OnLaunched->Subscribe([this](Vector2 force, float intensityBefore) {
    ++_launches;
    if (!tracing()) return;
    TraceLine line = Line("launch");
    line.Pair("force", force.x, force.y).Num("intensityBefore", intensityBefore);
    if (Player* p = GameManager::Player()) line.Num("intensityAfter", p->Intensity());
    Write(line);
  });
  _subscribed = true;

  _panels.clear();
  _powerUps.clear();
  for (Component* c : _engine->scene().components()) {
    if (auto* h = dynamic_cast<CanvasGroupHelper*>(c)) _panels.push_back({h, h->FadeState()});
  }
  if (ObstacleManager* m = GameManager::ObstacleManager())
    for (BasePowerUp* p : m->PowerUps())
      if (p) _powerUps.push_back({p, p->IsSpawned(), p->IsUsed()});
}

void GameTracer::AfterFrame() {
  if (!tracing()) return;
  for (Panel& p : _panels) {
    FadeState now = p.helper->FadeState();
    if (now == p.state) continue;
    p.state = now;
    Write(Line("menu").Str("panel", p.helper->gameObject().name()).Str("state", FadeName(now)));
  }
  for (PowerUp& p : _powerUps) {
    const bool spawned = p.powerUp->IsSpawned(), used = p.powerUp->IsUsed();
    const std::string& name = p.powerUp->gameObject().name();
    if (spawned && !p.spawned && !used) Write(Line("powerup").Str("name", name).Str("phase", "spawn"));
    if (used && !p.used) Write(Line("powerup").Str("name", name).Str("phase", "pickup"));
    if (!spawned && p.spawned) Write(Line("powerup").Str("name", name).Str("phase", "end").Bool("collected", p.used));
    p.spawned = spawned;
    p.used = used;
  }
  if (_sampleEvery > 0 && Frame() % static_cast<std::uint64_t>(_sampleEvery) == 0) {
    TraceLine line = Line("sample");
    line.Num("score", GameManager::Score()).Int("stage", GameManager::ScoreStage());
    if (GameManager* gm = GameManager::Instance()) line.Num("cameraY", gm->transform().position().y);
    line.Num("cameraSpeed", GameManager::CameraMovementSpeed());
    if (Player* p = GameManager::Player()) {
      Vector3 pos = p->transform().position();
      line.Num("playerX", pos.x).Num("playerY", pos.y);
      // Where the light is drawn this frame (between the last two physics poses).
      line.Num("drawY", p->Sprite() ? p->Sprite()->DrawnPosition().y : pos.y);
      line.Num("playerVy", p->Body() ? p->Body()->velocity().y : 0.0f);
      line.Num("intensity", p->Intensity());
    }
    line.Str("state", StateName(GameManager::GameState()));
    Write(line);
  }
}

void GameTracer::WriteFields(const std::vector<std::string>& names) {
  if (names.empty() || !tracing() || !_engine) return;
  const bool every = std::find(names.begin(), names.end(), "*") != names.end();
  for (const Component* c : _engine->scene().components()) {
    if (!c) continue;  // removed, not yet compacted
    const std::string& object = c->gameObject().name();
    if (!every && std::find(names.begin(), names.end(), object) == names.end()) continue;
    TraceFields fields;
    c->InspectFields(fields);
    if (fields.empty()) continue;
    Write(Line("fields").Str("object", object).Str("component", ClassName(*c)).Raw("fields", fields.Finish()));
  }
}

void GameTracer::WriteEnd() {
  TraceLine line = Line("end");
  line.Num("score", GameManager::Score())
      .Num("highScore", GameManager::HighScore())
      .Int("coins", GameManager::Coins())
      .Int("gamesPlayed", GameManager::GamesPlayed())
      .Str("state", StateName(GameManager::GameState()))
      .Int("launches", static_cast<std::int64_t>(_launches));
  Write(line);
}

void GameTracer::Detach() {
  Preferences::SetWriteObserver({});
  AdObserver::Observe({});
  if (_subscribed) {
    GameManager::OnGameStateChanged->Unsubscribe(_stateSub);
    GameManager::OnScoreStageChanged->Unsubscribe(_stageSub);
    GameManager::OnNewHighScoreRecorded->Unsubscribe(_highScoreSub);
    GameManager::OnPlayerPaletteChanged->Unsubscribe(_paletteSub);
    TouchInput::OnLaunched->Unsubscribe(_launchSub);
    _subscribed = false;
  }
}

// flarewisp in the browser. Besides the game, the page gets a read-only view of it for tests and
// for looking at: window.flarewisp.state() and .target(name) (see engine/web/shell.html).
#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <string>

#include "app/sim/InterfaceTargets.h"
#include "engine/Engine.h"
#include "engine/web/WebRunner.h"
#include "engine/web/WebStorage.h"
#include "game/GameManager.h"
#include "online/BestRun.h"
#include "online/FacebookManager.h"
#include "online/LeaderboardsUI.h"
#include "online/PlayerScoreUI.h"
#include "online/ScoreUpload.h"
#include "platform/AppServices.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"
#include "player/Player.h"
#include "scene/GameScene.h"
#include "scene/RunWatch.h"

namespace {

std::string g_reply;  // the text the last call handed to the page

const char* Reply(const nlohmann::json& j) {
  g_reply = j.dump();
  return g_reply.c_str();
}

const char* StateName(GameState s) {
  switch (s) {
    case GameState::NotStarted: return "NotStarted";
    case GameState::Playing: return "Playing";
    case GameState::Dead: return "Dead";
  }
  return "";
}

/// The leaderboard rows that show a player, top first: place, name and score as displayed.
nlohmann::json LeaderboardRows() {
  nlohmann::json rows = nlohmann::json::array();
  for (Component* c : Scene::Current().components()) {
    auto* page = dynamic_cast<LeaderboardsUI*>(c);
    if (!page || !page->gameObject().activeInHierarchy()) continue;
    for (int k = 0; k < LeaderboardsUI::PlayerScoresToDisplay; ++k) {
      PlayerScoreUI* row = page->Row(k);
      if (!row || !row->gameObject().activeInHierarchy()) continue;
      auto text = [](const auto& t) { return t ? t->text() : std::string(); };
      rows.push_back({{"place", text(row->_Place)},
                      {"name", text(row->_Name)},
                      {"score", text(row->_Score)},
                      {"userId", row->UserID()},
                      {"hasRun", row->HasRun()}});
    }
  }
  return rows;
}

/// Where the light and the first screen's hint lie, in screen pixels (bottom-left origin): the
/// light's centre with the radius of its ring, and the hint's text rectangle.
nlohmann::json Layout() {
  nlohmann::json layout = nlohmann::json::object();
  const Player* light = GameManager::Player();
  const Camera* camera = GameManager::ViewCamera();
  if (light && camera) {
    constexpr float kRingRadius = 0.5f;  // world units: the ring at its widest pulse
    const Vector3 at = light->transform().position();
    const Vector3 centre = camera->WorldToScreenPoint(at);
    const Vector3 top = camera->WorldToScreenPoint(at + Vector3{0, kRingRadius, 0});
    layout["light"] = {centre.x, centre.y, top.y - centre.y};
  }
  for (Component* c : Scene::Current().components()) {
    auto* rect = dynamic_cast<RectTransform*>(c);
    if (!rect || rect->gameObject().name() != "Swipe Detail") continue;
    const Rect r = rect->screenRect();
    layout["hint"] = {r.xMin, r.yMin, r.xMax, r.yMax};
  }
  return layout;
}

/// The watch under way, as its label tells it and how far it has played; null when none.
nlohmann::json Watching() {
  const RunWatch* watch = RunWatching::Current();
  if (!watch) return nullptr;
  auto line = [&](const char* part, const char* name) -> nlohmann::json {
    const GameObject* holder = watch->label() ? watch->label()->FindChild(part) : nullptr;
    const GameObject* o = holder ? holder->FindChild(name) : nullptr;
    const Text* text = o && o->activeInHierarchy() ? o->GetComponent<Text>() : nullptr;
    if (!text || Ui::EffectiveAlpha(*o) <= 0) return nullptr;
    return text->text();
  };
  return {{"player", watch->player()},
          {"score", watch->record().score},
          {"seconds", watch->record().SimulatedSeconds()},
          {"played", watch->playedSeconds()},
          {"reached", watch->score()},
          {"finished", watch->finished()},
          {"label",
           {{"headline", line("Watch Badge", "Headline")},
            {"details", line("Watch Badge", "Details")},
            {"hint", line("Watch Hint", "Hint")}}}};
}

}  // namespace

extern "C" {

/// The game's state as JSON: state, score, high score, coins, games played, login, screen size in
/// pixels, game time, and the leaderboard rows shown. While a run is watched, `watching` tells
/// whose run it is, the score and length it has, how far it has played and the label shown (null
/// when no run is watched).
EMSCRIPTEN_KEEPALIVE const char* flarewisp_state_json() {
  if (!GameManager::Instance()) return Reply(nlohmann::json::object());
  return Reply({{"state", StateName(GameManager::GameState())},
                {"score", GameManager::Score()},
                {"highScore", GameManager::HighScore()},
                {"coins", GameManager::Coins()},
                {"gamesPlayed", GameManager::GamesPlayed()},
                {"loggedIn", FacebookManager::IsLoggedIn()},
                {"userName", FacebookManager::UserName()},
                {"screen", {Screen::width(), Screen::height()}},
                {"time", Engine::HasCurrent() ? Engine::Current().times().time : 0.0},
                {"leaderboard", LeaderboardRows()},
                {"layout", Layout()},
                {"watching", Watching()},
                {"watchedScore", RunWatching::LastScore()}});
}

/// Where a finger would press the named control (InterfaceTargets' names, or any control's
/// object name): its centre in screen pixels (bottom-left origin) and whether it is reachable now.
EMSCRIPTEN_KEEPALIVE const char* flarewisp_target_json(const char* name) {
  GameObject* control = InterfaceTargets::Find(name ? name : "");
  if (!control) return Reply({{"found", false}});
  const Vector2 at = InterfaceTargets::Centre(*control);
  return Reply({{"found", true}, {"x", at.x}, {"y", at.y}, {"reachable", InterfaceTargets::Reachable(*control)}});
}

/// The browser is online again: a best score kept while it was offline goes to the board now,
/// as the desktop sends it at its next start.
EMSCRIPTEN_KEEPALIVE void flarewisp_network_returned() {
  if (!GameManager::Instance()) return;
  const float best = GameManager::HighScore();  // whole points, as the store keeps it
  const int points = best >= 2147483647.0f ? 2147483647 : best > 0 ? static_cast<int>(best) : 0;
  ScoreUpload::SendPending({points, GameManager::GamesPlayed(), GameManager::InsertLink()});
}
}

int main() {
  // The record of a new best goes to the browser's storage as soon as it is written, as the
  // preferences do.
  BestRun::SetKeptObserver(&WebStorage::Flush);
  // A run from the board plays on the canvas in place of the game, at the record's pace.
  RunWatching::Enable(&MakeWebWatchingBackend, /*paced=*/true);
  WebHooks hooks;
  hooks.guestFrame = [](Engine& program) { return RunWatching::Frame(program); };
  return RunWeb(
      [](Engine& engine) {
        const SceneOptions scene;
        // The run's record starts from the stored best and coins: the store opens first.
        if (scene.openPreferences && !Preferences::IsOpen()) Preferences::Open(AppServices::DataFolder());
        BestRun::Begin(engine);
        BuildGameScene(engine, scene);
        BestRun::AfterScene(scene);
      },
      std::move(hooks));
}

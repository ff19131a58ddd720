/*
 * Turns game events and polled state into short visuals. Handlers and effect methods set a
 * starting look and a countdown in seconds; OnFrame lowers each countdown by the frame's delta
 * time, derives the look from the share left and hides the drawing at zero. Sparks and pops go
 * straight to the particle renderers and need no tracking afterwards. Power-ups are polled
 * instead, by comparing their used flags with those of the frame before. The line at the best
 * height is placed anew every frame from the score and the player's height.
 */
#include "effects/ShaftEffects.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "game/GameManager.h"
#include "level/Collectable.h"
#include "level/ObstacleManager.h"
#include "platform/Drawing2D.h"
#include "platform/FrameScheduler.h"
#include "platform/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "player/Player.h"
#include "player/TouchInput.h"
#include "powerups/BasePowerUp.h"

namespace {
constexpr float kPi = 3.14159265f;

// Eases 1 → 0 with a quick start.
float EaseOut(float left, float total) {
  // With half the time left t is 0.5 and the result 0.25, so three quarters of the effect is gone
  // by halfway. The clamp keeps the result within 0 to 1.
  float t = std::clamp(left / total, 0.0f, 1.0f);
  return t * t;
}

// Alpha is forced to 1 so that callers can set their own from a known start; without a player the
// effects fall back to white.
Color LightColor() {
  Player* p = GameManager::Player();
  Color c = p ? p->BaseColor() : Color::White();
  c.a = 1;
  return c;
}
}  // namespace

// The subscribed callbacks capture this, so they must be removed before the object goes.
ShaftEffects::~ShaftEffects() {
  if (!_subscribed) return;
  TouchInput::OnLaunched->Unsubscribe(_launchSub);
  GameManager::OnGameStateChanged->Unsubscribe(_stateSub);
  GameManager::OnScoreStageChanged->Unsubscribe(_stageSub);
  Collectable::OnCollected->Unsubscribe(_coinSub);
}

void ShaftEffects::OnCreated() {
  // Re-simulating a score: nothing is shown, so nothing needs to hear of throws, coins or stages.
  if (_subscribed || !presented()) return;
  // Stops a second call from subscribing twice, which would double each effect, and tells the
  // destructor that there are ids to release.
  _subscribed = true;
  _launchSub = TouchInput::OnLaunched->Subscribe([this](Vector2 force, float) {
    if (Player* p = GameManager::Player()) Throw(p->transform().position().XY(), force);
  });
  _stateSub = GameManager::OnGameStateChanged->Subscribe([this](GameState s) { OnStateChanged(s); });
  // Stage 1 and stage changes outside play show no banner.
  _stageSub = GameManager::OnScoreStageChanged->Subscribe([this](int stage) {
    if (stage > 1 && GameManager::GameState() == GameState::Playing) StageBanner(stage);
  });
  _coinSub = Collectable::OnCollected->Subscribe([this](Vector3 at) { CoinPop(at.XY()); });
}

void ShaftEffects::OnFirstFrame() {
  // Raw pointers are kept, so the power-ups must outlive their use in OnFrame. Both vectors share
  // one index and must stay the same size; without a manager they are empty and the polling loop
  // does nothing.
  if (auto* manager = GameManager::ObstacleManager()) _powerUps = manager->PowerUps();
  _powerUpUsed.assign(_powerUps.size(), 0);
  // Resting scales are taken once. OnFrame multiplies these, not the current scale, so bumps that
  // follow closely do not add up.
  if (_CoinCounter) _counterScale = _CoinCounter->localScale();
  if (_CoinIcon) _iconScale = _CoinIcon->localScale();
  if (_StageBanner) _StageBanner->gameObject().SetActive(false);
  if (_ShockRing) _ShockRing->SetEnabled(false);
  if (_EdgeFlash) _EdgeFlash->SetEnabled(false);
}

// Speed and life are upper limits: by index, a spark gets 60 to 100 % of the speed and 75 to 100 %
// of the life. A count of zero emits nothing.
void ShaftEffects::Burst(Vector2 at, Color color, int count, float speed, float size, float life) {
  if (!_Sparks) return;
  for (int i = 0; i < count; ++i) {
    // Evenly round with a fixed twist per index: no random source is touched.
    float a = 2 * kPi * (static_cast<float>(i) + 0.37f * static_cast<float>(i % 3)) / static_cast<float>(count);
    // Multiplying by 7 before the remainder scatters neighbours: i = 0, 1, 2, 3 give factors 0.6,
    // 0.8, 1.0 and 0.7, so the sparks do not fly out as one neat circle.
    float s = speed * (0.6f + 0.4f * static_cast<float>((i * 7) % 5) / 4.0f);
    Particle p;
    p.position = at;
    p.velocity = {std::cos(a) * s, std::sin(a) * s};
    p.color = color;
    p.startSize = size;
    p.endSize = size * 0.2f;
    p.life = life * (0.75f + 0.25f * static_cast<float>(i % 4) / 3.0f);
    p.drag = 2.5f;
    _Sparks->Emit(p);
  }
}

void ShaftEffects::Throw(Vector2 at, Vector2 force) {
  // A force of 120 gives power 0.5, 240 gives 1, and from 312 on it stays at 1.3. The cap limits
  // both the stretch and the spark speed.
  const float power = std::clamp(force.Magnitude() / 240.0f, 0.0f, 1.3f);
  _stretchPower = power;
  _stretchDegrees = std::atan2(force.y, force.x) * 180.0f / kPi;
  _stretchLeft = StretchSeconds;
  if (_ShockRing) {
    // Throws and power-ups share one ring, so a new event moves it and restarts its growth even if
    // the last one is still showing.
    _ShockRing->transform().SetPosition({at.x, at.y, 0});
    _ShockRing->SetEnabled(true);
    _shockLeft = ShockSeconds;
  }
  Color c = LightColor();
  c.a = 0.7f;
  Burst(at, c, 6, 1.2f + power, 0.12f, 0.3f);
}

void ShaftEffects::CoinPop(Vector2 at) {
  if (_Pops) {
    Particle pop;
    pop.position = at;
    pop.color = _CoinColor;
    pop.startSize = 0.5f;
    pop.endSize = 1.0f;
    pop.life = 0.3f;
    _Pops->Emit(pop);
  }
  Color sparkle = _CoinColor;
  sparkle.a = 0.9f;
  Burst(at, sparkle, 7, 2.2f, 0.14f, 0.45f);
  // A coin taken during a bump restarts the swing, whose sine begins again at the resting scale.
  _bumpLeft = BumpSeconds;
}

void ShaftEffects::PowerUpBurst(Vector2 at, Color color) {
  color.a = 0.95f;
  Burst(at, color, 18, 3.2f, 0.2f, 0.6f);
  if (_ShockRing) {
    _ShockRing->transform().SetPosition({at.x, at.y, 0});
    _ShockRing->SetEnabled(true);
    _shockLeft = ShockSeconds;
  }
}

void ShaftEffects::DeathBurst(Vector2 at, bool top, Color color) {
  Burst(at, color, 26, 4.0f, 0.24f, 0.8f);
  // Side and colour are kept because OnFrame redraws the band until the countdown ends.
  _flashTop = top;
  _flashColor = color;
  _flashLeft = FlashSeconds;
  if (_EdgeFlash) _EdgeFlash->SetEnabled(true);
}

void ShaftEffects::StageBanner(int stage) {
  if (!_StageBanner) return;
  _StageBanner->SetText("STAGE " + std::to_string(stage));
  _StageBanner->gameObject().SetActive(true);
  _bannerLeft = BannerSeconds;
}

// Freezes the line where it was passed: BestLineY now returns this height while the glow lasts,
// then NaN. The flag also keeps UpdateBestLine from calling this again until a fresh run clears
// it.
void ShaftEffects::BestCrossed(Vector2 at) {
  _bestCrossed = true;
  _crossedAt = at.y;
  _bestLeft = 0.6f;
  Color gold{1, 0.86f, 0.4f, 1};
  // Sparkles along the line, either side of the light.
  if (Camera* camera = GameManager::ViewCamera()) {
    Rect view = camera->ViewRect();
    for (int i = 0; i < 6; ++i) {
      // Takes the middle of six equal slices: a view 6 units wide starting at -3 gives x = -2.5,
      // -1.5 and so on up to 2.5.
      float x = view.xMin + view.width() * (static_cast<float>(i) + 0.5f) / 6;
      Burst({x, at.y}, gold, 3, 1.4f, 0.14f, 0.5f);
    }
  }
  Burst(at, gold, 10, 2.6f, 0.18f, 0.6f);
}

// With a best of 100, a score of 60 and 5 points per unit, the line lies 8 units above the light.
// Callers must test the result with isnan, since NaN equals nothing, itself included.
float ShaftEffects::BestLineY() const {
  Player* player = GameManager::Player();
  if (!player || _bestToBeat < GameManager::MinimumHighScore || (_bestCrossed && _bestLeft <= 0))
    return std::numeric_limits<float>::quiet_NaN();
  if (_bestCrossed) return _crossedAt;
  // Where the score will pass the best if the light climbs there: the score is the net height
  // climbed (× the score power-up's multipliers while it runs, which shift the line a little).
  return player->transform().position().y + (_bestToBeat - GameManager::Score()) / _ScorePerUnit;
}

void ShaftEffects::OnStateChanged(GameState state) {
  Player* player = GameManager::Player();
  // A fresh run sets the best to beat (a resumed run keeps its score and its line).
  if (state == GameState::Playing && GameManager::Score() <= 0) {
    // The run is measured against this copy, so a high score that rises during the run does not
    // move the line.
    _bestToBeat = GameManager::HighScore();
    _bestCrossed = false;
  }
  if (state == GameState::Dead && player) {
    Vector2 at = player->transform().position().XY();
    bool top = false;
    if (Camera* camera = GameManager::ViewCamera()) {
      Rect view = camera->ViewRect();
      // Compares with the camera's centre, so a light lost through a side still flashes the nearer
      // of the top and bottom edges.
      top = at.y > camera->transform().position().y;
      // Where it left the screen: just inside the crossed edge.
      at.y = std::clamp(at.y, view.yMin + 0.15f, view.yMax - 0.15f);
      at.x = std::clamp(at.x, view.xMin + 0.15f, view.xMax - 0.15f);
    }
    DeathBurst(at, top, LightColor());
  }
}

// The crossing is tested last, so the frame that detects it still draws the plain line and the
// glow begins with the next one.
void ShaftEffects::UpdateBestLine() {
  const float y = BestLineY();
  const bool show = !std::isnan(y) && GameManager::GameState() != GameState::Dead;
  Camera* camera = GameManager::ViewCamera();
  if (_BestLine) {
    _BestLine->SetEnabled(show);
    if (show && camera) {
      Rect view = camera->ViewRect();
      _BestLine->transform().SetPosition({0, y, 0});
      _BestLine->transform().SetLocalScale({view.width(), 0.035f, 1});
      // Falls from 1 to 0.5 before the line is hidden: 0.3 s left gives 0.75. The 0.6 must match
      // the time set in BestCrossed.
      float glow = _bestLeft > 0 ? 0.5f + 0.5f * (_bestLeft / 0.6f) : 0.0f;
      _BestLine->color = {1, 0.86f, 0.4f, _bestCrossed ? glow : 0.55f};
    }
  }
  if (_BestLabel) {
    // Including the camera here is what makes the dereference below valid.
    bool labelShown = show && !_bestCrossed && camera;
    float fraction = 0;
    if (labelShown) {
      Rect view = camera->ViewRect();
      // Height as a share of the view: with the view from -5 to 5, y = 3 gives 0.8. The label uses
      // this as its anchor and is hidden outside the view or close to the top.
      fraction = (y - view.yMin) / view.height();
      labelShown = fraction > 0 && fraction < 0.97f;
    }
    if (_BestLabel->gameObject().activeSelf() != labelShown) _BestLabel->gameObject().SetActive(labelShown);
    if (labelShown)
      if (auto* rect = _BestLabel->gameObject().GetComponent<RectTransform>()) {
        rect->anchorMin = {1, fraction};
        rect->anchorMax = {1, fraction};
      }
  }
  Player* player = GameManager::Player();
  if (show && !_bestCrossed && player && GameManager::GameState() == GameState::Playing &&
      GameManager::Score() > _bestToBeat)
    BestCrossed(player->transform().position().XY());
}

void ShaftEffects::OnFrame() {
  const float dt = Time::deltaTime();
  // Power-ups picked up since the last frame burst in their own colour.
  for (std::size_t i = 0; i < _powerUps.size(); ++i) {
    const bool used = _powerUps[i]->IsUsed();
    // Only the change from unused to used bursts. The flag is stored again each frame, so a
    // power-up that becomes unused can burst once more later.
    if (used && !_powerUpUsed[i]) {
      Color c = Color::White();
      if (auto* sprite = _powerUps[i]->GetComponent<SpriteRenderer>()) c = sprite->color;
      PowerUpBurst(_powerUps[i]->transform().position().XY(), c);
    }
    _powerUpUsed[i] = used ? 1 : 0;
  }

  Player* player = GameManager::Player();
  if (player && player->Sprite()) {
    SpriteRenderer& s = *player->Sprite();
    if (_stretchLeft > 0) {
      _stretchLeft = std::max(0.0f, _stretchLeft - dt);
      // Stretched along the throw at first, a small squash across it as it settles.
      float k = _stretchPower * EaseOut(_stretchLeft, StretchSeconds);
      // At k = 1 the sprite is 1.45 long and 0.7 across; the greatest power, 1.3, gives at most
      // 1.585 and at least 0.61, so neither side reaches zero.
      s.stretch = {1 + 0.45f * k, 1 - 0.3f * k};
      s.stretchDegrees = _stretchDegrees;
    } else if (s.stretch.x != 1 || s.stretch.y != 1) {
      s.stretch = {1, 1};
    }
  }

  if (_ShockRing && _shockLeft > 0) {
    _shockLeft = std::max(0.0f, _shockLeft - dt);
    float t = 1 - _shockLeft / ShockSeconds;
    // Halfway through, the radius is 0.725, the thickness 0.06 and the alpha 0.4: the ring thins
    // and fades as it widens.
    _ShockRing->radius = 0.25f + 0.95f * t;
    _ShockRing->thickness = 0.08f * (1 - t) + 0.02f;
    Color c = LightColor();
    c.a = 0.8f * (1 - t);
    _ShockRing->color = c;
    if (_shockLeft <= 0) _ShockRing->SetEnabled(false);
  }

  if (_EdgeFlash && _flashLeft > 0) {
    _flashLeft = std::max(0.0f, _flashLeft - dt);
    if (Camera* camera = GameManager::ViewCamera()) {
      Rect view = camera->ViewRect();
      const float h = 1.4f;
      _EdgeFlash->size = {view.width() * 1.04f, h};
      // The band is placed by its centre, so half its height is taken off to lay its outer side on
      // the view's edge.
      float y = _flashTop ? view.yMax - h / 2 : view.yMin + h / 2;
      _EdgeFlash->transform().SetPosition({0, y, 0});
      Color edge = _flashColor;
      edge.a = 0.75f * EaseOut(_flashLeft, FlashSeconds);
      // Same colour at zero alpha, so the gradient fades out without shifting towards another hue.
      Color inner{edge.r, edge.g, edge.b, 0};
      _EdgeFlash->topColor = _flashTop ? edge : inner;
      _EdgeFlash->bottomColor = _flashTop ? inner : edge;
    }
    if (_flashLeft <= 0) _EdgeFlash->SetEnabled(false);
  }

  if (_StageBanner && _bannerLeft > 0) {
    _bannerLeft = std::max(0.0f, _bannerLeft - dt);
    // In for 0.15 s, held, out over the last 0.3 s.
    float shown = BannerSeconds - _bannerLeft;
    // The smallest of the three ramps wins: 0.06 s after the start alpha is 0.4, and with 0.15 s
    // left it is 0.5.
    float a = std::min({1.0f, shown / 0.15f, _bannerLeft / 0.3f});
    _StageBanner->SetColor({1, 0.86f, 0.45f, std::max(0.0f, a)});
    if (_bannerLeft <= 0) _StageBanner->gameObject().SetActive(false);
  }

  if (_bumpLeft > 0) {
    _bumpLeft = std::max(0.0f, _bumpLeft - dt);
    // Half a sine wave: the scale rises from 1 to 1.25 at mid-time and is back at 1 when the
    // countdown ends.
    float k = 1 + 0.25f * std::sin(kPi * (1 - _bumpLeft / BumpSeconds));
    if (_CoinCounter) _CoinCounter->SetLocalScale(_counterScale * k);
    if (_CoinIcon) _CoinIcon->SetLocalScale(_iconScale * k);
  }

  // Lowered before the line is updated, so the frame that reaches zero already hides it.
  if (_bestLeft > 0) _bestLeft = std::max(0.0f, _bestLeft - dt);
  UpdateBestLine();
}

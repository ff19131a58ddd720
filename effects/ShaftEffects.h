#pragma once
#include <vector>

#include "core/Color.h"
#include "core/Event.h"
#include "core/Vector.h"
#include "game/GameState.h"
#include "platform/Component.h"

class BasePowerUp;
class GradientRenderer;
class ParticleRenderer;
class RingRenderer;
class SpriteRenderer;
class Text;
class Transform;

/// Visual answers to what happens in the shaft, all drawn from pools made at load: the throw's
/// squash and stretch and shock ring, a coin's pop and sparkles with a bump of the HUD counter, a
/// power-up's burst in its colour, the death burst where the light left the view with a flash of
/// that edge, the line at the best height with a flourish when crossed, and the stage banner.
/// None of it changes the game: it only reads state and events.
class ShaftEffects : public ComponentOf<ShaftEffects> {
 public:
  /// Shows or plays the game, never changes it (see Component::Roles).
  static constexpr bool kPresentationOnly = true;
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<ShaftEffects>(
        FieldOf("sparkDrawing", &ShaftEffects::_Sparks), FieldOf("pops", &ShaftEffects::_Pops),
        FieldOf("shockRing", &ShaftEffects::_ShockRing), FieldOf("edgeFlash", &ShaftEffects::_EdgeFlash),
        FieldOf("bestLine", &ShaftEffects::_BestLine), FieldOf("bestLabel", &ShaftEffects::_BestLabel),
        FieldOf("stageBanner", &ShaftEffects::_StageBanner), FieldOf("coinCounter", &ShaftEffects::_CoinCounter),
        FieldOf("coinIcon", &ShaftEffects::_CoinIcon), FieldOf("coinColor", &ShaftEffects::_CoinColor));
  }
  ShaftEffects() = default;
  ShaftEffects(const ShaftEffects&) = default;
  ~ShaftEffects() override;

  Ref<ParticleRenderer> _Sparks;
  Ref<ParticleRenderer> _Pops;
  Ref<RingRenderer> _ShockRing;
  Ref<GradientRenderer> _EdgeFlash;
  Ref<SpriteRenderer> _BestLine;
  Ref<Text> _BestLabel;
  Ref<Text> _StageBanner;
  /// HUD elements that bump when a coin is collected.
  Ref<Transform> _CoinCounter;
  Ref<Transform> _CoinIcon;
  Color _CoinColor{1, 0.8f, 0.3f, 1};
  /// Score per world unit climbed (each 0.02 s step adds the vertical speed ÷ 10).
  float _ScorePerUnit = 5;

  static constexpr float StretchSeconds = 0.22f;
  static constexpr float ShockSeconds = 0.4f;
  static constexpr float BannerSeconds = 1.0f;
  static constexpr float FlashSeconds = 0.6f;
  static constexpr float BumpSeconds = 0.3f;

  void OnCreated() override;
  void OnFirstFrame() override;
  void OnFrame() override;

  /// Effects, public so that the bench scene and tests can show each one.
  void Throw(Vector2 at, Vector2 force);
  void CoinPop(Vector2 at);
  void PowerUpBurst(Vector2 at, Color color);
  void DeathBurst(Vector2 at, bool top, Color color);
  void StageBanner(int stage);
  void BestCrossed(Vector2 at);

  /// Where the best line is (world y), or NaN while none is shown.
  float BestLineY() const;

 private:
  void Burst(Vector2 at, Color color, int count, float speed, float size, float life);
  void OnStateChanged(GameState state);
  void UpdateBestLine();
  float _stretchLeft = 0, _stretchPower = 0, _stretchDegrees = 0;
  float _shockLeft = 0;
  float _bannerLeft = 0;
  float _flashLeft = 0;
  float _bumpLeft = 0;
  float _bestLeft = 0;
  Color _flashColor{};
  bool _flashTop = false;
  /// The best to beat when the run began, and where the light passed it.
  float _bestToBeat = 0;
  float _crossedAt = 0;
  bool _bestCrossed = false;
  Vector3 _counterScale{1, 1, 1}, _iconScale{1, 1, 1};
  std::vector<BasePowerUp*> _powerUps;
  std::vector<char> _powerUpUsed;
  SubscriptionId _launchSub = 0, _stateSub = 0, _stageSub = 0, _coinSub = 0;
  bool _subscribed = false;
};

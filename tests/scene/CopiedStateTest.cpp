// A copy of a component, as a deep copy makes it before attaching it, keeps what its original was
// configured with and starts without what its original was doing: for the components of the
// authored scene whose state a copy must not take over, each driven into a state of its own first.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/physics/Box2DAccess.h"
#include "engine/ui/UiSystem.h"
#include "level/ObstacleManager.h"
#include "online/LeaderboardsUI.h"
#include "online/VideoAds.h"
#include "platform/Audio.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollRect.h"
#include "powerups/BasePowerUp.h"
#include "support/SceneForTest.h"
#include "ui/CustomizationUI.h"
#include "ui/PlayerPaletteUI.h"

/// Whether a customization page has found its tab buttons' parts (at its first frame).
class CustomizationUITestAccess {
 public:
  static bool FoundTabParts(const CustomizationUI& c) {
    return c._PlayerTabRect && c._EnvironmentTabRect && c._PlayerTabImage && c._EnvironmentTabImage;
  }
  static bool FoundNoTabPart(const CustomizationUI& c) {
    return !c._PlayerTabRect && !c._EnvironmentTabRect && !c._PlayerTabImage && !c._EnvironmentTabImage;
  }
};

namespace {

/// The first component of the scene that is a T and meets `want`, or null.
template <typename T>
T* Find(
    Engine& engine, const std::function<bool(T&)>& want = [](T&) { return true; }) {
  for (Component* c : engine.scene().components())
    if (auto* t = dynamic_cast<T*>(c); t && want(*t)) return t;
  return nullptr;
}

/// Makes its object's drawings looked at by the visibility pass.
struct HearsLeftView : ComponentOf<HearsLeftView> {
  void OnLeftView() override {}
};

struct FreshCopy {
  const char* name;
  /// Finds the original in the built scene and drives it into a state of its own; null when the
  /// scene has none (a failure).
  std::function<Component*(Engine&)> drive;
  /// Checks the copy against its original.
  std::function<void(const Component& original, const Component& copy)> expect;
};

template <typename T>
FreshCopy Case(const char* name, std::function<T*(Engine&)> drive, std::function<void(const T&, const T&)> expect) {
  return {name, [drive](Engine& e) -> Component* { return drive(e); },
          [expect](const Component& o, const Component& c) {
            expect(dynamic_cast<const T&>(o), dynamic_cast<const T&>(c));
          }};
}

class CopiedState : public ::testing::TestWithParam<FreshCopy> {
 protected:
  void SetUp() override {
    BuildSceneForTest(engine);
    for (int i = 0; i < 3; ++i) engine.Step(1.0 / 60);
  }
  Engine engine;
};

void PrintTo(const FreshCopy& c, std::ostream* out) { *out << c.name; }

TEST_P(CopiedState, ACopyKeepsItsConfigurationAndStartsWithoutWhatItsOriginalWasDoing) {
  Component* original = GetParam().drive(engine);
  ASSERT_NE(original, nullptr);
  // What GameObject::Clone does first, before the copy is attached and its references remapped.
  std::unique_ptr<Component> copy = original->CloneComponent();
  GetParam().expect(*original, *copy);
}

INSTANTIATE_TEST_SUITE_P(
    AuthoredScene, CopiedState,
    ::testing::Values(
        Case<ObstacleManager>(
            "ObstacleManager", [](Engine& e) { return Find<ObstacleManager>(e); },
            [](const ObstacleManager& o, const ObstacleManager& c) {
              ASSERT_FALSE(o.UsedObstacles().empty()) << "the original's shaft is filled";
              EXPECT_TRUE(c.UsedObstacles().empty());
              EXPECT_TRUE(c.UnusedObstacles().empty());
              EXPECT_TRUE(c.UsedCollectables().empty());
              EXPECT_TRUE(c.UnusedCollectables().empty());
              EXPECT_EQ(c.AvailablePowerUp(), nullptr);
              EXPECT_EQ(c.LastPowerUpTime(), 0);
              EXPECT_EQ(c.MaximumObjects, o.MaximumObjects);
              EXPECT_EQ(c._PowerUpDelay, o._PowerUpDelay);
              EXPECT_EQ(c.PowerUps(), o.PowerUps());
              EXPECT_EQ(c.Collectable, o.Collectable);
              ASSERT_EQ(c.ObstacleDefinitions.size(), o.ObstacleDefinitions.size());
              for (std::size_t i = 0; i < o.ObstacleDefinitions.size(); ++i) {
                EXPECT_EQ(c.ObstacleDefinitions[i].Obstacle, o.ObstacleDefinitions[i].Obstacle);
                EXPECT_EQ(c.ObstacleDefinitions[i].ScoreStage, o.ObstacleDefinitions[i].ScoreStage);
                EXPECT_FALSE(o.ObstacleDefinitions[i].Instances().empty());
                EXPECT_TRUE(c.ObstacleDefinitions[i].Instances().empty()) << "the instances are the original's";
              }
            }),
        Case<BasePowerUp>(
            "PowerUp",
            [](Engine& e) {
              BasePowerUp* p = Find<BasePowerUp>(e);
              if (p) p->Spawn({0, 30, 0});
              return p;
            },
            [](const BasePowerUp& o, const BasePowerUp& c) {
              ASSERT_TRUE(o.IsSpawned());
              EXPECT_FALSE(c.IsSpawned());
              EXPECT_FALSE(c.IsUsed());
              EXPECT_EQ(c.Info(), o.Info());
              EXPECT_EQ(c._Volume, o._Volume);
            }),
        Case<AudioSource>(
            "AudioSource", [](Engine& e) { return Find<AudioSource>(e, [](AudioSource& a) { return a.isPlaying(); }); },
            [](const AudioSource& o, const AudioSource& c) {
              EXPECT_FALSE(c.isPlaying()) << "the original's voice is the original's";
              EXPECT_EQ(c.clip, o.clip);
              EXPECT_EQ(c.loop, o.loop);
              EXPECT_EQ(c.volume, o.volume);
              EXPECT_EQ(c.playOnStart, o.playOnStart);
            }),
        Case<Renderer>(
            "Renderer",
            [](Engine& e) {
              GameObject& o = e.scene().CreateObject("Seen");
              o.transform().SetPosition(Camera::main()->transform().position() + Vector3{0, 0, 10});
              o.AddComponent<HearsLeftView>();
              auto& ring = o.AddComponent<RingRenderer>();
              ring.sortingOrder = 7;
              e.Step(1.0 / 60);
              return &ring;
            },
            [](const Renderer& o, const Renderer& c) {
              ASSERT_TRUE(o.isVisible());
              EXPECT_FALSE(c.isVisible()) << "no camera has seen the copy";
              EXPECT_EQ(c.sortingLayer, o.sortingLayer);
              EXPECT_EQ(c.sortingOrder, o.sortingOrder);
            }),
        Case<ParticleRenderer>(
            "ParticleRenderer",
            [](Engine& e) {
              ParticleRenderer* p = Find<ParticleRenderer>(e, [](ParticleRenderer& r) { return r.capacity() > 0; });
              if (p) p->Emit(Particle{.position = {0, 1}, .life = 10});
              return p;
            },
            [](const ParticleRenderer& o, const ParticleRenderer& c) {
              ASSERT_GT(o.aliveCount(), 0u);
              EXPECT_EQ(c.capacity(), o.capacity());
              EXPECT_EQ(c.aliveCount(), 0u);
              EXPECT_GT(c.WorldBounds().xMin, 1e8f) << "an empty pool is seen by no camera";
              EXPECT_EQ(c.simulate, o.simulate);
              EXPECT_EQ(c.gravity, o.gravity);
            }),
        Case<TrailRenderer>(
            "TrailRenderer",
            [](Engine& e) {
              TrailRenderer* t = Find<TrailRenderer>(e);
              if (!t) return t;
              t->SetEnabled(true);
              for (int i = 0; i < 4; ++i) {
                t->transform().SetPosition(t->transform().position() + Vector3{0, 0.5f, 0});
                e.Step(1.0 / 60);
              }
              return t;
            },
            [](const TrailRenderer& o, const TrailRenderer& c) {
              ASSERT_FALSE(o.points().empty());
              EXPECT_TRUE(c.points().empty()) << "the points trace the original's path";
              EXPECT_EQ(c.time, o.time);
              EXPECT_EQ(c.startWidth, o.startWidth);
              EXPECT_EQ(c.startColor, o.startColor);
            }),
        Case<Rigidbody2D>(
            "Rigidbody2D",
            [](Engine& e) {
              Rigidbody2D* b = Find<Rigidbody2D>(e);
              if (!b) return b;
              b->SetBodyType(RigidbodyType2D::Dynamic);
              // Moved by the simulation, not set: the velocity is the body's alone.
              b->WakeUp();
              b->AddForce({30, 60});
              e.Step(1.0 / 60);
              return b;
            },
            [](const Rigidbody2D& o, const Rigidbody2D& c) {
              ASSERT_NE(o.velocity(), (Vector2{}));
              EXPECT_EQ(Box2DAccess::Body(c), nullptr) << "the body is the original's";
              EXPECT_EQ(c.velocity(), o.velocity()) << "the copy takes the original's motion";
              EXPECT_EQ(c.mass(), o.mass());
              EXPECT_EQ(c.gravityScale(), o.gravityScale());
              EXPECT_EQ(c.freezeRotation(), o.freezeRotation());
              EXPECT_EQ(c.bodyType(), o.bodyType());
            }),
        Case<Collider2D>(
            "Collider2D",
            [](Engine& e) {
              return Find<Collider2D>(e, [](Collider2D& k) { return k.isTrigger() && Box2DAccess::Fixture(k); });
            },
            [](const Collider2D& o, const Collider2D& c) {
              ASSERT_NE(Box2DAccess::Fixture(o), nullptr);
              EXPECT_EQ(Box2DAccess::Fixture(c), nullptr) << "the fixture is the original's";
              EXPECT_EQ(c.attachedRigidbody(), nullptr);
              EXPECT_EQ(c.isTrigger(), o.isTrigger());
              EXPECT_EQ(c.bounciness(), o.bounciness());
              EXPECT_EQ(c.offset(), o.offset());
            }),
        Case<Selectable>(
            "Selectable",
            [](Engine& e) {
              Selectable* s = Find<Button>(e);
              if (!s) return s;
              s->pressedColor = {0.1f, 0.2f, 0.3f, 1};
              s->SetInteractable(false);
              UiInput::SetPressed(*s, true);
              return s;
            },
            [](const Selectable& o, const Selectable& c) {
              ASSERT_TRUE(o.isPressed());
              EXPECT_FALSE(c.isPressed()) << "the original's finger holds the original";
              EXPECT_FALSE(c.interactable());
              EXPECT_EQ(c.pressedColor, o.pressedColor);
              EXPECT_EQ(c.normalColor, o.normalColor);
            }),
        Case<ScrollRect>(
            "ScrollRect",
            [](Engine& e) {
              ScrollRect* s = Find<ScrollRect>(e, [](ScrollRect& r) { return r.content() != nullptr; });
              if (!s) return s;
              s->horizontal = true;
              s->movementType = ScrollRect::MovementType::Clamped;
              s->decelerationRate = 0.5f;
              s->BeginDrag({540, 1000});
              s->Drag({540, 900});
              return s;
            },
            [](const ScrollRect& o, const ScrollRect& c) {
              ASSERT_TRUE(o.isDragging());
              EXPECT_FALSE(c.isDragging());
              EXPECT_EQ(c.velocity(), (Vector2{}));
              EXPECT_TRUE(c.horizontal);
              EXPECT_EQ(c.vertical, o.vertical);
              EXPECT_EQ(c.movementType, ScrollRect::MovementType::Clamped);
              EXPECT_EQ(c.decelerationRate, 0.5f);
              EXPECT_EQ(c.elasticity, o.elasticity);
              EXPECT_EQ(c.inertia, o.inertia);
            }),
        Case<LeaderboardsUI>(
            "LeaderboardsUI", [](Engine& e) { return Find<LeaderboardsUI>(e); },
            [](const LeaderboardsUI& o, const LeaderboardsUI& c) {
              ASSERT_NE(o.Row(0), nullptr);
              EXPECT_EQ(c.Row(0), nullptr) << "a copy makes its own rows at creation";
              EXPECT_EQ(c.CanvasGroupHelper(), nullptr);
            }),
        Case<PlayerPaletteUI>(
            "PlayerPaletteUI",
            [](Engine& e) { return Find<PlayerPaletteUI>(e, [](PlayerPaletteUI& p) { return p.IsActivated(); }); },
            [](const PlayerPaletteUI& o, const PlayerPaletteUI& c) {
              ASSERT_TRUE(o.IsBought());
              EXPECT_FALSE(c.IsActivated());
              EXPECT_FALSE(c.IsBought());
              EXPECT_EQ(c.TileImage(), nullptr) << "its own parts are found at its first frame";
              EXPECT_EQ(c.TileButton(), nullptr);
              EXPECT_EQ(c.Palette(), o.Palette());
            }),
        Case<CustomizationUI>(
            "CustomizationUI", [](Engine& e) { return Find<CustomizationUI>(e); },
            [](const CustomizationUI& o, const CustomizationUI& c) {
              ASSERT_TRUE(CustomizationUITestAccess::FoundTabParts(o));
              EXPECT_TRUE(CustomizationUITestAccess::FoundNoTabPart(c)) << "the parts are the original's objects";
              EXPECT_EQ(c._ActiveTabColor, o._ActiveTabColor);
              EXPECT_EQ(c._InactiveTabColor, o._InactiveTabColor);
            }),
        Case<VideoAds>(
            "VideoAds",
            [](Engine& e) {
              VideoAds* a = Find<VideoAds>(e, [](VideoAds& v) { return v.AdType == VideoAdType::Rewarded; });
              if (a) a->SetStateForTesting(AdState::Ready);
              return a;
            },
            [](const VideoAds& o, const VideoAds& c) {
              ASSERT_TRUE(o.IsReady());
              EXPECT_EQ(c.State(), AdState::None) << "the service answered the original";
              EXPECT_EQ(c.AdType, VideoAdType::Rewarded);
            })),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#pragma once
// What the bot sees of the running game at one moment: the light, the camera and the screen
// frame, and the world shapes of the obstacles, coins, power-ups and deadly triggers in play.
#include <array>
#include <cstddef>
#include <vector>

#include "core/Vector.h"
#include "game/GameState.h"

class Collider2D;
class ObstacleHints;

struct ShapeView {
  enum class Kind { Solid, Coin, PowerUp, Deadly };
  Kind kind = Kind::Solid;
  bool circle = false;
  /// Circle: centre and radius. Polygon: `radius` is its skin.
  Vector2 centre{};
  float radius = 0;
  /// Polygon corners counter-clockwise, and the outward normal of the edge from corner i to i+1.
  int count = 0;
  std::array<Vector2, 8> vertices{};
  std::array<Vector2, 8> normals{};
  float bounciness = 0;
  /// World bounds, skin included.
  Vector2 lo{}, hi{};
  /// Which pickup this is (to count it once).
  const void* id = nullptr;
  /// Made from a hint at the top edge, not from the object itself: it blocks the row the hint
  /// shows, placed just beyond the top death line (the hint does not say how far).
  bool fromHint = false;
};

struct ShaftView {
  GameState state = GameState::NotStarted;
  Vector2 lightPosition{};
  Vector2 lightVelocity{};
  float lightRadius = 0.2f;
  float lightBounciness = 0;
  /// The body moves under gravity (false while resting before a launch).
  bool lightDynamic = false;
  float mass = 1;
  /// The light's acceleration from gravity, world units per second squared.
  Vector2 gravity{};
  float linearDamping = 0;
  /// Fixed physics step, seconds.
  float fixedStep = 0.02f;
  float cameraY = 0;
  /// Climb speed the camera has (while playing) or will have at the next launch.
  float cameraSpeed = 2;
  float halfWidth = 2.8125f, halfHeight = 5;
  float leftEdge = -2.8125f, rightEdge = 2.8125f;
  float intensity = 1;
  bool hasStamina = true;
  /// Swipe length cap, screen fractions, and the camera boost of the force.
  float maxSwipe = 0.6f;
  float boost = 1;
  float score = 0;
  std::vector<ShapeView> shapes;
};

/// Reads a ShaftView from the running scene. Keeps the list of colliders to look at, made once
/// the shaft's pools exist.
class ShaftViewReader {
 public:
  /// False before the game's objects exist. With `screenOnly`, only what the screen shows:
  /// objects at least partly inside the view, and the obstacles the top edge's hints announce.
  bool Read(ShaftView& out, bool screenOnly = false);

 private:
  struct Watched {
    Collider2D* collider;
    ShapeView::Kind kind;
  };
  void Collect();
  void AddHints(ShaftView& out) const;
  std::vector<Watched> _colliders;
  const ObstacleHints* _hints = nullptr;
  std::size_t _componentCount = 0;
};

#pragma once
// 2D drawing: sprites, trails, sorting layers, the orthographic camera and visibility.
#include <memory>
#include <string>
#include <vector>

#include "core/Color.h"
#include "core/Vector.h"
#include "platform/Component.h"

/// A picture. `size` is its extent in world units at scale 1 (every generated sprite is a unit
/// shape, so an object's scale is its size). Pixels are owned by the backend behind `texture`.
struct Sprite {
  std::string name;
  int pixelWidth = 0;
  int pixelHeight = 0;
  Vector2 size{1, 1};
  /// RGBA8 pixels, row 0 at the top; kept so any backend can upload them.
  std::vector<unsigned char> pixels;
  /// Backend texture, created lazily by the renderer.
  mutable void* texture = nullptr;
};
using SpriteRef = std::shared_ptr<const Sprite>;

/// Sorting layers, drawn in this order (Background below Default below Player).
enum class SortingLayer { Background = 0, Default = 1, Player = 2 };
SortingLayer SortingLayerFromName(const std::string& name);

struct Rect {
  float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  bool Overlaps(const Rect& o) const { return xMin <= o.xMax && o.xMin <= xMax && yMin <= o.yMax && o.yMin <= yMax; }
  bool Contains(Vector2 p) const { return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
  float width() const { return xMax - xMin; }
  float height() const { return yMax - yMin; }
};

/// Orthographic camera looking down -z. The first camera created is the main one.
class Camera : public ComponentOf<Camera> {
 public:
  Camera() = default;
  Camera(const Camera& o) : ComponentOf(o), orthographicSize(o.orthographicSize), backgroundColor(o.backgroundColor) {}
  ~Camera() override;
  static Camera* main();

  /// Half the view's height, world units.
  float orthographicSize = 5;
  Color backgroundColor{0.03f, 0.03f, 0.06f, 1};

  /// Screen pixels (origin bottom-left; z ignored) to a world point at z = 0.
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  /// The world rectangle the camera shows.
  Rect ViewRect() const;

 protected:
  void OnAttached() override;
  void OnDetaching() override;
};

/// Base of every drawing; its visibility drives OnLeftView.
class Renderer : public Component {
 public:
  Renderer() = default;
  Renderer(const Renderer& o)
      : Component(o), sortingLayer(o.sortingLayer), sortingOrder(o.sortingOrder) {}
  ~Renderer() override;

  SortingLayer sortingLayer = SortingLayer::Default;
  int sortingOrder = 0;
  void SetSortingLayerName(const std::string& name) { sortingLayer = SortingLayerFromName(name); }

  /// World-space bounds used for visibility.
  virtual Rect WorldBounds() const = 0;
  /// Where the drawing goes this frame: its transform's position, moved with the nearest body on
  /// the object or above it to that body's interpolated pose (smooth between physics steps).
  Vector3 DrawnPosition() const;
  /// Seen by the camera at the end of the last frame.
  bool isVisible() const { return _visible; }

 protected:
  void OnAttached() override;
  void OnDetaching() override;

 private:
  friend class VisibilitySystem;
  friend class GameObject;
  bool _visible = false;
};

class SpriteRenderer : public ComponentOf<SpriteRenderer, Renderer> {
 public:
  SpriteRenderer() = default;
  SpriteRenderer(const SpriteRenderer&) = default;
  SpriteRef sprite;
  Color color = Color::White();
  Rect WorldBounds() const override;
};

/// A fading ribbon behind a moving object.
class TrailRenderer : public ComponentOf<TrailRenderer, Renderer> {
 public:
  TrailRenderer() = default;
  TrailRenderer(const TrailRenderer& o)
      : ComponentOf(o), startColor(o.startColor), endColor(o.endColor), time(o.time),
        startWidth(o.startWidth), endWidth(o.endWidth) {}
  Color startColor = Color::White();
  Color endColor{1, 1, 1, 0};
  /// Lifetime of a trail point, seconds.
  float time = 0.4f;
  /// Width at the head and the tail, world units.
  float startWidth = 0.25f;
  float endWidth = 0;

  struct Point {
    Vector2 position;
    double born;
  };
  /// Points from oldest to newest; maintained every frame while enabled.
  const std::vector<Point>& points() const { return _points; }
  void Clear() { _points.clear(); }
  Rect WorldBounds() const override;
  void OnFrame() override;

 protected:
  void OnEnabledChanged(bool enabled) override;

 private:
  std::vector<Point> _points;
};

#pragma once
// 2D drawing: sprites, trails, sorting layers, the orthographic camera and visibility.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Color.h"
#include "core/Vector.h"
#include "platform/Component.h"
#include "platform/NotCopied.h"

/// A picture. `size` is its extent in world units at scale 1 (every generated sprite is a unit
/// shape, so an object's scale is its size). Pixels are owned by the backend behind `texture`.
struct Sprite {
  std::string name;
  int pixelWidth = 0;
  int pixelHeight = 0;
  Vector2 size{1, 1};
  /// RGBA8 pixels of a picture made at once, row 0 at the top. Readers use Pixels(), which also
  /// has those of a picture made on first use.
  std::vector<unsigned char> pixels;
  /// Nine-slice borders in pixels: drawn sliced, the corners keep their size, the edges stretch
  /// along and the centre both ways. All zero for a plain picture.
  int borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;
  /// The renderer's tag for its texture of this sprite (a number it checks, never a pointer).
  mutable std::uintptr_t rendererTag = 0;

  /// The RGBA8 pixels (row 0 at the top; kept so any backend can upload them): `pixels`, or, for
  /// a picture made on first use, the ones its maker makes on the first call from any thread (the
  /// others wait for them). The same bytes whenever and wherever they are made.
  const std::vector<unsigned char>& Pixels() const;
  /// False only for a picture made on first use whose pixels nobody has asked for yet.
  bool PixelsMade() const;
  /// The pixels are made by `make` (a pure function: pixelWidth × pixelHeight RGBA8 pixels) when
  /// first asked for, or ahead by MakeOnePending, instead of now: a start draws only what it
  /// shows. Copies of this sprite share them.
  void MakePixelsOnFirstUse(std::function<std::vector<unsigned char>()> make);
  /// Makes the pixels of one picture made on first use that nobody has asked for yet, the
  /// oldest first; false when none is left.
  static bool MakeOnePending();

  struct Later;  // the maker and its pixels (engine/Sprite.cpp)

 private:
  std::shared_ptr<Later> _later;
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
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<Camera>(FieldOf("orthographicSize", &Camera::orthographicSize),
                              FieldOf("backgroundColor", &Camera::backgroundColor));
  }
  Camera() = default;
  ~Camera() override;
  static Camera* main();

  /// Half the view's height, world units.
  float orthographicSize = 5;
  Color backgroundColor{0.03f, 0.03f, 0.06f, 1};

  /// Screen pixels (origin bottom-left; z ignored) to a world point at z = 0.
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  /// Both corners of a world rectangle through WorldToScreenPoint, the view worked out once.
  Rect WorldToScreenRect(const Rect& world) const;
  /// The world rectangle the camera shows.
  Rect ViewRect() const;

 protected:
  void OnAttached() override;
  void OnDetaching() override;
};

/// Base of every drawing; its visibility drives OnLeftView.
class Renderer : public Component {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() { return FieldTable<Renderer>(FieldOf("sortingOrder", &Renderer::sortingOrder)); }
  Renderer() = default;
  Renderer(const Renderer&) = default;
  ~Renderer() override;

  SortingLayer sortingLayer = SortingLayer::Default;
  int sortingOrder = 0;
  void SetSortingLayerName(const std::string& name) { sortingLayer = SortingLayerFromName(name); }

  /// World-space bounds used for visibility.
  virtual Rect WorldBounds() const = 0;
  /// Where the drawing goes this frame: its transform's position, moved with the nearest body on
  /// the object or above it to that body's interpolated pose (smooth between physics steps).
  Vector3 DrawnPosition() const;
  /// Seen by a camera at the end of the last frame. Only drawings whose object hears OnLeftView
  /// are looked at; any other is never marked seen.
  bool isVisible() const { return _visible; }

 protected:
  void OnAttached() override;
  void OnDetaching() override;
  /// A class overriding this calls it too: the visibility pass looks only at drawings on active
  /// objects.
  void OnActiveInHierarchyChanged(bool active) override;

 private:
  friend class VisibilitySystem;
  friend class GameObject;
  // A copy is seen by no camera, and not in the visibility pass's lists, until the pass says so.
  NotCopied<bool> _visible;
  /// In the visibility pass's list of drawings to look at, and the place there (joining order).
  NotCopied<bool> _looked;
  NotCopied<std::uint64_t> _visibilityOrder;
};

class SpriteRenderer : public ComponentOf<SpriteRenderer, Renderer> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<SpriteRenderer>(FieldOf("sprite", &SpriteRenderer::sprite),
                                      FieldOf("color", &SpriteRenderer::color));
  }
  SpriteRenderer() = default;
  SpriteRenderer(const SpriteRenderer&) = default;
  SpriteRef sprite;
  Color color = Color::White();
  /// A drawing-only stretch (x along `stretchDegrees`, y across it), for squash and stretch
  /// without touching the object's scale (which colliders follow). (1, 1) draws as usual.
  Vector2 stretch{1, 1};
  float stretchDegrees = 0;
  Rect WorldBounds() const override;

 private:
  /// The last bounds, kept while the transform (poseMark) and the sprite's size are the same;
  /// a copy (another transform) works its own out afresh.
  mutable NotCopied<Rect> _bounds;
  mutable NotCopied<Vector2> _boundsSize;
  mutable NotCopied<std::uint64_t, ~std::uint64_t{0}> _boundsPose;
};

/// A ring around the object's drawn position: a faint full track and an arc filled clockwise from
/// the top by `fill` (0 to 1), in world units.
class RingRenderer : public ComponentOf<RingRenderer, Renderer> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    using R = RingRenderer;
    return FieldTable<R>(FieldOf("radius", &R::radius), FieldOf("thickness", &R::thickness), FieldOf("fill", &R::fill),
                         FieldOf("color", &R::color), FieldOf("trackColor", &R::trackColor));
  }
  RingRenderer() = default;
  RingRenderer(const RingRenderer&) = default;
  float radius = 0.5f;
  float thickness = 0.06f;
  float fill = 1;
  Color color = Color::White();
  Color trackColor{1, 1, 1, 0};
  Rect WorldBounds() const override;
};

/// A rectangle of `size` world units around the object's drawn position, shaded from
/// `bottomColor` to `topColor` (a backdrop, an edge flash).
class GradientRenderer : public ComponentOf<GradientRenderer, Renderer> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    using G = GradientRenderer;
    return FieldTable<G>(FieldOf("size", &G::size), FieldOf("topColor", &G::topColor),
                         FieldOf("bottomColor", &G::bottomColor));
  }
  GradientRenderer() = default;
  GradientRenderer(const GradientRenderer&) = default;
  Vector2 size{1, 1};
  Color topColor = Color::White();
  Color bottomColor = Color::White();
  Rect WorldBounds() const override;
};

/// One particle of a ParticleRenderer, in world units and seconds.
struct Particle {
  Vector2 position{};
  Vector2 velocity{};
  Color color = Color::White();
  float startSize = 0.1f;
  float endSize = 0;
  float life = 0.5f;
  float age = 0;
  /// Fraction of the velocity lost per second.
  float drag = 0;
  bool alive = false;
};

/// A fixed pool of particles drawn with one picture, made once (`Allocate`, at load) and reused:
/// emitting never allocates. Particles are in world space, move by their velocity and the
/// renderer's `gravity`, and fade and resize over their life. With `simulate` off they stay
/// where their owner puts them (through `particles()`, or as a wrapping layer), e.g. background
/// motes.
class ParticleRenderer : public ComponentOf<ParticleRenderer, Renderer> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    using P = ParticleRenderer;
    return FieldTable<P>(FieldOf("sprite", &P::sprite), FieldOf("gravity", &P::gravity),
                         FieldOf("simulate", &P::simulate));
  }
  /// Shows or plays the game, never changes it (see Component::Roles).
  static constexpr bool kPresentationOnly = true;
  ParticleRenderer() = default;
  ParticleRenderer(const ParticleRenderer&) = default;
  SpriteRef sprite;
  Vector2 gravity{};
  bool simulate = true;

  /// Makes room for `capacity` particles, all dead.
  void Allocate(std::size_t capacity);
  std::size_t capacity() const { return _pool.particles.size(); }
  /// Starts a particle in a dead slot, or in place of the oldest when every slot is alive.
  /// Returns the slot used, or nullptr when the pool has no slot at all.
  Particle* Emit(const Particle& p);
  std::size_t aliveCount() const;
  void Clear();
  /// The pool, for an owner that moves the particles itself: the bounds follow at the next
  /// Advance (or frame) after this is called.
  std::vector<Particle>& particles() {
    PlaceLayer();
    _pool.boundsCurrent = false;
    return _pool.particles;
  }
  const std::vector<Particle>& particles() const {
    PlaceLayer();
    return _pool.particles;
  }
  /// Makes the pool (with `simulate` off) a wrapping layer: particle i sits at the fractions
  /// `home[2i]` across and `home[2i + 1]` up an area, and is alive (see ScrollLayer).
  void SetLayerHomes(std::vector<float> home);
  /// The layer's area this frame, and how far its particles are moved down it (wrapping around
  /// its height). Only noted: the places are worked out when next looked at (drawn, or the
  /// bounds asked for), so a frame that draws nothing does not place them.
  void ScrollLayer(const Rect& area, float scroll) {
    _pool.layerArea = area;
    _pool.layerScroll = scroll;
    _pool.layerPending = true;
  }
  /// Advances every live particle by dt seconds (called by OnFrame with the frame time).
  void Advance(float dt);

  Rect WorldBounds() const override {
    PlaceLayer();
    return _pool.bounds;
  }
  void OnFrame() override;

 private:
  void UpdateBounds() const;
  /// Places a layer's particles for its last ScrollLayer, if not done since.
  void PlaceLayer() const {
    if (_pool.layerPending) PlaceLayerNow();
  }
  void PlaceLayerNow() const;
  /// The bounds of an empty pool: seen by no camera.
  static constexpr Rect kNowhere{1e9f, 1e9f, 1e9f, 1e9f};
  /// The particles and what is known of them. A copy has a pool as large as the original's,
  /// every particle dead, and no layer: the original's particles are where the original put them.
  struct Pool {
    Pool() = default;
    Pool(const Pool& o) : particles(o.particles.size()) {}
    Pool& operator=(const Pool&) = delete;
    // Mutable: a layer's places (and their bounds) are worked out when first looked at.
    mutable std::vector<Particle> particles;
    std::size_t next = 0;
    mutable Rect bounds = kNowhere;
    /// `bounds` is what the particles as they are give, and whether any of them is alive: a pool
    /// left alone since (motes placed by their owner, a spent burst) needs no walk.
    mutable bool boundsCurrent = true;
    mutable bool anyAlive = false;
    /// A layer's homes (x, y fractions), its area and scroll, and whether they were placed.
    std::vector<float> layerHomes;
    Rect layerArea{};
    float layerScroll = 0;
    mutable bool layerPending = false;
  };
  Pool _pool;
};

/// A fading ribbon behind a moving object.
class TrailRenderer : public ComponentOf<TrailRenderer, Renderer> {
 public:
  /// Shows or plays the game, never changes it (see Component::Roles).
  static constexpr bool kPresentationOnly = true;
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<TrailRenderer>(
        FieldOf("time", &TrailRenderer::time), FieldOf("startWidth", &TrailRenderer::startWidth),
        FieldOf("endWidth", &TrailRenderer::endWidth), FieldOf("startColor", &TrailRenderer::startColor),
        FieldOf("endColor", &TrailRenderer::endColor));
  }
  TrailRenderer() = default;
  TrailRenderer(const TrailRenderer&) = default;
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
  /// The oldest points give way beyond this many.
  static constexpr std::size_t kMaxPoints = 256;
  Rect WorldBounds() const override;
  void OnCreated() override;
  void OnFrame() override;

 protected:
  void OnEnabledChanged(bool enabled) override;

 private:
  // A copy starts without the original's points (they trace the original's path).
  NotCopied<std::vector<Point>> _points;
};

#pragma once
// Anti-aliased rasterising of shapes given as signed distance fields, for generated sprites.
#include <functional>
#include <string>

#include "core/Vector.h"
#include "platform/Drawing2D.h"

/// Signed distances (negative inside) in picture units: the picture spans [-1, 1] on its longer
/// axis, y up. Combine with min (union), max (intersection) and max(a, -b) (subtraction).
namespace Sdf {
float Circle(Vector2 p, Vector2 centre, float radius);
/// A box with rounded corners; `half` is half its extent, `radius` the corner radius.
float Box(Vector2 p, Vector2 centre, Vector2 half, float radius = 0);
/// A capsule around the segment a-b of the given half-thickness.
float Segment(Vector2 p, Vector2 a, Vector2 b, float halfThickness);
float Ring(Vector2 p, Vector2 centre, float radius, float halfThickness);
/// Any simple polygon, points in order.
float Polygon(Vector2 p, const Vector2* points, int count);
/// p rotated about the origin by -degrees: evaluates a shape rotated by +degrees.
Vector2 Rotate(Vector2 p, float degrees);
}  // namespace Sdf

/// Alpha in 0..1 at a point in picture units.
using AlphaField = std::function<float(Vector2)>;
/// Signed distance at a point in picture units.
using DistanceField = std::function<float(Vector2)>;

/// White RGBA pixels (straight alpha) of a w×h picture whose alpha is `alpha`; white everywhere so
/// that filtering never darkens edges and any colour can tint it. The pixels are made on first
/// use (Sprite::Pixels), so `alpha` must not depend on anything that changes.
SpriteRef MakeAlphaSprite(const std::string& name, int w, int h, AlphaField alpha);
/// As MakeAlphaSprite, with the alpha being the pixel coverage of the shape `distance`.
SpriteRef MakeShapeSprite(const std::string& name, int w, int h, DistanceField distance);

#pragma once
#include "platform/ui/RectTransform.h"

class GameObject;

/// Layout arithmetic shared by RectTransform, the draw list and touch dispatch.
namespace UiLayout {
/// The canvas rectangle in reference units, origin bottom-left.
Rect CanvasRect();
/// Reference units to screen pixels.
UiAffine CanvasToScreen();
/// The rectangle fills the screen because it belongs to a root canvas.
bool IsRootCanvasRect(const RectTransform& rt);
/// Own local rectangle (relative to the pivot) and the map to the parent's local space, given the
/// parent's local rectangle.
void Compute(const RectTransform& rt, const Rect& parentLocal, Rect& ownLocal, UiAffine& toParent);
/// The nearest ancestor's RectTransform (not the object's own), or null.
RectTransform* NearestParentRect(const GameObject& o);
/// rt's own rectangle and its local space to screen pixels (what rect() and LocalToScreen() give).
void Place(const RectTransform& rt, Rect& ownLocal, UiAffine& toScreen);
/// rt's placement: worked out once and kept while nothing it is made from changes (its own and
/// its ancestors' fields, scales and rotations, the hierarchy, the screen), so it is always the
/// same bits as working it out afresh. Valid until the next layout call.
const RectPlacement& Resolve(const RectTransform& rt);
/// The same, given the placement of rt's parent rectangle (or the canvas's, at the top) that a
/// walk down the tree already has.
const RectPlacement& ResolveUnder(const RectTransform& rt, const Rect& parentLocal, const UiAffine& parentToScreen);
/// Centre, size and rotation (degrees ccw) of a local rectangle mapped by m.
void ToScreenBox(const UiAffine& m, const Rect& local, Rect& box, float& rotation);
/// Axis-aligned bounds of a local rectangle mapped by m.
Rect Bounds(const UiAffine& m, const Rect& local);
Rect Intersect(const Rect& a, const Rect& b);
}  // namespace UiLayout

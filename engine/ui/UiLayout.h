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
/// rt's own rectangle and its local space to screen pixels, in one walk down from its root
/// (what rect() and LocalToScreen() give, each of which walks its parents on its own).
void Place(const RectTransform& rt, Rect& ownLocal, UiAffine& toScreen);
/// Centre, size and rotation (degrees ccw) of a local rectangle mapped by m.
void ToScreenBox(const UiAffine& m, const Rect& local, Rect& box, float& rotation);
/// Axis-aligned bounds of a local rectangle mapped by m.
Rect Bounds(const UiAffine& m, const Rect& local);
Rect Intersect(const Rect& a, const Rect& b);
}  // namespace UiLayout

#pragma once
// Small builders for the engine's own full-screen overlays (the house ad, the login dialog).
#include <string>

#include "core/Color.h"
#include "core/Vector.h"

class Button;
class GameObject;
class Image;
class Text;

namespace OverlayWidgets {
/// The colour of a dialog's card (the login and quit dialogs).
constexpr Color CardColor{0.09f, 0.1f, 0.16f, 1};
/// A centred label of `box` reference units at `position` inside `parent`.
Text& AddLabel(GameObject& parent, const std::string& name, const std::string& text, float size, Vector2 position,
               Vector2 box, Color color, bool bold);
/// A background of `box` with round ends (the pill sliced at half the height) on `o`.
Image& AddPill(GameObject& o, Vector2 box, Color color);
/// A rounded button with a bold caption.
Button& AddButton(GameObject& parent, const std::string& name, const std::string& caption, Vector2 position,
                  Vector2 box, Color color);
/// A screen-filling image of `color` that takes every touch behind the overlay.
void AddBackdrop(GameObject& canvas, Color color);
}  // namespace OverlayWidgets

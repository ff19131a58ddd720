#pragma once
// The draw list: everything the interface shows this frame, for a backend to render.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/Color.h"
#include "core/Vector.h"
#include "platform/Drawing2D.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

class GameObject;
class Graphic;

enum class UiDrawKind { Image, Text, Picture };

/// One visible element. Items are listed back to front: canvases by sorting order, each canvas
/// in hierarchy order (a parent before its children, children in sibling order).
struct UiDrawItem {
  UiDrawKind kind = UiDrawKind::Image;
  /// The element's graphic: a stable identity for caches (for example a label's texture).
  const Graphic* source = nullptr;
  const GameObject* object = nullptr;
  /// Screen pixels, origin bottom-left, before rotation. Scale is already applied; with
  /// preserveAspect the rectangle is already fitted to the sprite's aspect.
  Rect rect;
  /// Degrees counter-clockwise about the rectangle's centre.
  float rotation = 0;
  /// Graphic colour × control tint × every enclosing group's opacity (in alpha).
  Color color = Color::White();
  /// Scroll views clip their content: when clipped, draw only inside clip (screen pixels).
  bool clipped = false;
  Rect clip;

  /// Image: the sprite (null: a plain rectangle of the colour). Picture: the decoded picture.
  /// Valid until the next frame's logic.
  const Sprite* sprite = nullptr;
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;
  /// Sliced image: the corner pieces' size in screen pixels (the sprite's largest border shown
  /// at this size); 0 when the image is drawn whole.
  float sliceBorder = 0;

  /// Text: valid until the label changes.
  std::string_view text;
  /// Font size, pixels (reference size × canvas scale × the element's vertical scale).
  float fontSize = 0;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool bold = false;
  TextOverflow overflow = TextOverflow::Wrap;
  /// Changes whenever the label needs a new rendering (see Text::version).
  std::uint64_t textVersion = 0;
};

struct UiDrawList {
  std::vector<UiDrawItem> items;
};

/// Refills `out` (keeping its storage) with every visible element of every canvas.
void BuildUiDrawList(UiDrawList& out);
UiDrawList BuildUiDrawList();

/// The drawn part of a filled image as a triangle fan in unit coordinates of its rectangle
/// (u right, v up; 0..1): triangles (p0, p[i], p[i+1]). Empty when nothing is drawn. For a
/// texture coordinate use (u, 1 − v) with row 0 at the top.
void BuildFillFan(FillMethod method, float amount, int origin, bool clockwise, std::vector<Vector2>& out);
/// A radially filled sprite as `width`×`height` RGBA8 pixels (row 0 at the top): the sprite
/// sampled bilinearly, its alpha times the sector's coverage with the cut edges antialiased over
/// one pixel. Drawn as a texture, a fill's outline is as smooth as the whole sprite's.
void RenderRadialFill(const Sprite& sprite, int width, int height, float amount, int origin, bool clockwise,
                      std::vector<unsigned char>& rgba);
/// Whether the unit point uv (u right, v up) is inside the drawn part of a filled image.
bool FillCovers(FillMethod method, float amount, int origin, bool clockwise, Vector2 uv);

#include "ui/HudClearance.h"

#include <algorithm>
#include <cstring>

#include "game/GameManager.h"
#include "platform/Drawing2D.h"
#include "platform/FrameScheduler.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "player/Player.h"

namespace {
/// The part of an element that is drawn: a label's rectangle is often far wider than its text,
/// and the band should not fade where there is nothing to hide the light.
Rect Drawn(const RectPlacement& placed, Rect r, const Text* text) {
  const float localWidth = placed.local.width();
  if (!text || localWidth <= 0) return r;
  // Bold digits and capitals are a little over half the type size wide.
  const float inkLocal = static_cast<float>(text->text().size()) * text->fontSize() * 0.62f;
  const float ink = std::min(r.width(), inkLocal * r.width() / localWidth);
  switch (text->alignment()) {
    case TextAnchor::UpperLeft:
    case TextAnchor::MiddleLeft:
    case TextAnchor::LowerLeft: r.xMax = r.xMin + ink; break;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight: r.xMin = r.xMax - ink; break;
    default: {
      const float mid = (r.xMin + r.xMax) * 0.5f;
      r.xMin = mid - ink * 0.5f;
      r.xMax = mid + ink * 0.5f;
    }
  }
  return r;
}
}  // namespace

// The screen bounds and label of an element, kept while its placement is the same bits and the
// scene's structure (which holds what components an object has) is the same.
const Rect& HudClearance::ScreenBoundsOf(std::size_t i, const RectTransform& rect, const Text*& text) {
  if (_elements.size() <= i) _elements.resize(_Rects.size());
  Element& e = _elements[i];
  const std::uint64_t structure = rect.gameObject().scene().structureVersion();
  if (e.structure != structure) {
    e.structure = structure;
    e.text = rect.gameObject().GetComponent<Text>();
  }
  text = e.text;
  const RectPlacement& placed = rect.placement();
  if (!e.placed || std::memcmp(&placed, &e.placement, sizeof placed) != 0) {
    e.placement = placed;
    e.bounds = RectTransform::ScreenBounds(placed);
    e.placed = true;
  }
  return e.bounds;
}

void HudClearance::OnFrame() {
  Player* player = GameManager::Player();
  Camera* camera = GameManager::ViewCamera();
  Rect light{1e9f, 1e9f, 1e9f, 1e9f};
  if (player && camera) {
    const Vector3 p = player->transform().position();
    const float r = _LightRadius + _Margin;
    light = camera->WorldToScreenRect({p.x - r, p.y - r, p.x + r, p.y + r});
  }
  // Real time: the band answers even while the game is paused behind a page.
  const float step = _FadeSpeed * static_cast<float>(Time::unscaledDeltaTime());
  // Only opacities change below: the elements' shared parents are checked once.
  RectTransform::LayoutPass pass;
  for (std::size_t i = 0; i < _Rects.size() && i < _Groups.size(); ++i) {
    RectTransform* rect = _Rects[i].get();
    CanvasGroup* group = _Groups[i].get();
    if (!rect || !group) continue;
    const Text* text = nullptr;
    const Rect& bounds = ScreenBoundsOf(i, *rect, text);
    const float want = Drawn(_elements[i].placement, bounds, text).Overlaps(light) ? _ClearAlpha : 1.0f;
    const float a = group->alpha();
    group->SetAlpha(want < a ? std::max(want, a - step) : std::min(want, a + step));
  }
}

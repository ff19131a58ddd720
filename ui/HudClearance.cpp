#include "ui/HudClearance.h"

#include <algorithm>

#include "game/GameManager.h"
#include "platform/Drawing2D.h"
#include "platform/FrameScheduler.h"
#include "platform/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "player/Player.h"

namespace {
/// The part of an element that is drawn: a label's rectangle is often far wider than its text,
/// and the band should not fade where there is nothing to hide the light.
Rect Drawn(const RectTransform& rect) {
  const RectPlacement& placed = rect.placement();
  Rect r = RectTransform::ScreenBounds(placed);
  const Text* text = rect.gameObject().GetComponent<Text>();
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

void HudClearance::OnFrame() {
  Player* player = GameManager::Player();
  Camera* camera = GameManager::ViewCamera();
  Rect light{1e9f, 1e9f, 1e9f, 1e9f};
  if (player && camera) {
    const Vector3 p = player->transform().position();
    const float r = _LightRadius + _Margin;
    const Vector3 lo = camera->WorldToScreenPoint({p.x - r, p.y - r, 0});
    const Vector3 hi = camera->WorldToScreenPoint({p.x + r, p.y + r, 0});
    light = {lo.x, lo.y, hi.x, hi.y};
  }
  // Real time: the band answers even while the game is paused behind a page.
  const float step = _FadeSpeed * static_cast<float>(Time::unscaledDeltaTime());
  for (std::size_t i = 0; i < _Rects.size() && i < _Groups.size(); ++i) {
    RectTransform* rect = _Rects[i].get();
    CanvasGroup* group = _Groups[i].get();
    if (!rect || !group) continue;
    const float want = Drawn(*rect).Overlaps(light) ? _ClearAlpha : 1.0f;
    const float a = group->alpha();
    group->SetAlpha(want < a ? std::max(want, a - step) : std::min(want, a + step));
  }
}

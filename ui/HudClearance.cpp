#include "ui/HudClearance.h"

#include <algorithm>

#include "game/GameManager.h"
#include "platform/Drawing2D.h"
#include "platform/FrameScheduler.h"
#include "platform/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "player/Player.h"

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
  for (const Element& e : _Elements) {
    if (!e.rect || !e.group) continue;
    const float want = e.rect->screenRect().Overlaps(light) ? _ClearAlpha : 1.0f;
    const float a = e.group->alpha();
    e.group->SetAlpha(want < a ? std::max(want, a - step) : std::min(want, a + step));
  }
}

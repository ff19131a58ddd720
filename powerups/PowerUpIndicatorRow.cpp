#include "powerups/PowerUpIndicatorRow.h"

#include "platform/GameObject.h"
#include "platform/ui/RectTransform.h"

void PowerUpIndicatorRow::OnFrame() {
  float x = 0;
  for (GameObject* child : gameObject().children()) {
    if (!child->activeSelf()) continue;
    auto* rect = child->GetComponent<RectTransform>();
    if (!rect) continue;
    const float width = rect->size().x;
    rect->anchorMin = rect->anchorMax = {0, 0.5f};
    rect->pivot = {0.5f, 0.5f};
    rect->anchoredPosition = {x + width * 0.5f, 0};
    x += width + spacing;
  }
}

/*
 * Scales a fixed reference resolution to the screen and keeps the UI system's list of canvases in
 * step with attaching and detaching.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/ui/UiSystem.h"
#include "platform/GameObject.h"
#include "platform/Screen.h"
#include "platform/ui/RectTransform.h"

Canvas::~Canvas() = default;

float Canvas::ScaleFactor() {
  float w = static_cast<float>(std::max(1, Screen::width()));
  float h = static_cast<float>(std::max(1, Screen::height()));
  // The smaller ratio lets the whole reference area fit: 1800x900 against 800x600 gives min(2.25,
  // 1.5) = 1.5, and CanvasSize is then 1200x600.
  return std::min(w / ReferenceResolution.x, h / ReferenceResolution.y);
}

Vector2 Canvas::CanvasSize() {
  float s = ScaleFactor();
  return {static_cast<float>(std::max(1, Screen::width())) / s, static_cast<float>(std::max(1, Screen::height())) / s};
}

bool Canvas::isRootCanvas() const {
  for (GameObject* p = gameObject().parent(); p; p = p->parent())
    if (p->GetComponent<Canvas>()) return false;
  return true;
}

void Canvas::OnAttached() {
  if (!gameObject().GetComponent<RectTransform>()) {
    auto& rt = gameObject().AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
  }
  if (Engine::HasCurrent()) UiSystem::Get().AddCanvas(*this);
}

void Canvas::OnDetaching() {
  // IfExists, because a canvas may be detached when no UI system is left.
  if (UiSystem* s = UiSystem::IfExists()) s->RemoveCanvas(*this);
}

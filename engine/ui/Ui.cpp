#include "platform/ui/Ui.h"

#include "engine/ui/UiSystem.h"
#include "platform/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"

GameObject& Ui::CreateElement(std::string name, GameObject* parent) {
  GameObject& o = GameObject::Create(std::move(name), parent);
  o.AddComponent<RectTransform>();
  return o;
}

GameObject& Ui::CreateCanvas(std::string name, int sortingOrder) {
  GameObject& o = GameObject::Create(std::move(name));
  o.AddComponent<Canvas>().sortingOrder = sortingOrder;
  return o;
}

namespace {
template <typename F>
void ForEachGroup(const GameObject& o, F&& f) {
  for (const GameObject* p = &o; p; p = p->parent())
    for (auto& comp : p->components())
      if (auto* g = dynamic_cast<const CanvasGroup*>(comp.get()); g && g->enabled()) f(*g);
}
}  // namespace

float Ui::EffectiveAlpha(const GameObject& o) {
  float a = 1;
  ForEachGroup(o, [&](const CanvasGroup& g) { a *= g.alpha(); });
  return a;
}

bool Ui::GroupsInteractable(const GameObject& o) {
  bool all = true;
  ForEachGroup(o, [&](const CanvasGroup& g) { all = all && g.interactable; });
  return all;
}

bool Ui::GroupsBlockRaycasts(const GameObject& o) {
  bool all = true;
  ForEachGroup(o, [&](const CanvasGroup& g) { all = all && g.blocksRaycasts; });
  return all;
}

GameObject* Ui::Raycast(Vector2 screen) {
  UiSystem* s = UiSystem::IfExists();
  return s ? s->Raycast(screen) : nullptr;
}

bool Ui::IsPointerOverInteractable(Vector2 screen) {
  GameObject* hit = Raycast(screen);
  if (!hit) return false;
  if (Selectable* s = FindSelectableUpwards(hit); s && s->IsInteractable()) return true;
  return FindScrollRectUpwards(hit) != nullptr;
}

bool Ui::Click(GameObject& o) {
  Selectable* s = o.GetComponent<Selectable>();
  if (!s || !s->IsInteractable() || !GroupsBlockRaycasts(o)) return false;
  s->Press();
  return true;
}

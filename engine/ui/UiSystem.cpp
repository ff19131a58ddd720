#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/ui/UiSystemWalk.h"
#include "platform/Input.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Ui.h"

UiSystem& UiSystem::Get() { return Engine::Current().ui(); }

UiSystem* UiSystem::IfExists() { return Engine::HasCurrent() ? &Engine::Current().ui() : nullptr; }

void UiSystem::RemoveCanvas(Canvas& c) {
  std::erase(_canvases, &c);
  std::erase(_sortedRoots, &c);
}

void UiSystem::RemoveScrollRect(ScrollRect& s) {
  std::erase(_scrollRects, &s);
  Forget(s);
}

void UiSystem::RemoveSelectable(Selectable& s) {
  std::erase(_selectables, &s);
  Forget(s);
}

void UiSystem::SortRoots() {
  _sortedRoots.clear();
  for (Canvas* c : _canvases)
    if (c->isRootCanvas()) _sortedRoots.push_back(c);
  // Insertion sort: stable (creation order breaks ties), and unlike std::stable_sort it needs
  // no buffer, so a frame with touches allocates nothing. There are only a few canvases.
  for (std::size_t i = 1; i < _sortedRoots.size(); ++i)
    for (std::size_t j = i; j > 0 && _sortedRoots[j]->sortingOrder < _sortedRoots[j - 1]->sortingOrder; --j)
      std::swap(_sortedRoots[j], _sortedRoots[j - 1]);
}

bool UiSystem::IsViewport(const GameObject& o) const {
  for (ScrollRect* s : _scrollRects)
    if (s->enabled() && &s->ResolvedViewport().gameObject() == &o) return true;
  return false;
}

GameObject* UiSystem::Raycast(Vector2 screen) {
  GameObject* hit = nullptr;
  Walk([&](const UiNode& n) {
    // Nothing inside a scroll view's viewport takes touches outside it.
    if (n.clipped && !n.clip.Contains(screen)) return false;
    // A group that lets touches through lets them through for everything under it too.
    if (!n.blocksRaycasts) return false;
    bool target = false;
    for (auto& comp : n.object->components())
      if (auto* g = dynamic_cast<Graphic*>(comp.get()); g && g->enabled() && g->raycastTarget) target = true;
    if (!target) return true;
    UiAffine inv;
    if (n.toScreen.Invert(inv) && n.local.Contains(inv.Apply(screen))) hit = n.object;
    return true;
  });
  return hit;
}

Selectable* FindSelectableUpwards(GameObject* o) {
  for (; o; o = o->parent())
    for (auto& comp : o->components())
      if (auto* s = dynamic_cast<Selectable*>(comp.get()); s && s->enabled()) return s;
  return nullptr;
}

ScrollRect* FindScrollRectUpwards(GameObject* o) {
  for (; o; o = o->parent())
    for (auto& comp : o->components())
      if (auto* s = ComponentAs<ScrollRect>(comp.get()); s && s->isActiveAndEnabled()) return s;
  return nullptr;
}

Color MultiplyColor(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

UiSystem::Pointer* UiSystem::Find(int finger) {
  for (auto& p : _pointers)
    if (!p.done && p.finger == finger) return &p;
  return nullptr;
}

void UiSystem::Forget(const Selectable& s) {
  for (auto& p : _pointers)
    if (p.press == &s) p.press = nullptr;
}

void UiSystem::Forget(const ScrollRect& s) {
  for (auto& p : _pointers)
    if (p.scroll == &s) {
      p.scroll = nullptr;
      p.dragging = false;
    }
}

void UiInput::SetPressed(Selectable& s, bool pressed) { s._pressed = pressed; }

void UiSystem::Dispatch() {
  const float threshold = Ui::DragThreshold * Canvas::ScaleFactor();
  const int count = Input::touchCount();
  // Fingers that vanished without an end (input was reset) are dropped.
  for (auto& p : _pointers) {
    bool present = false;
    for (int i = 0; i < count; ++i) present = present || Input::GetTouch(i).fingerId == p.finger;
    if (present) continue;
    if (p.press) UiInput::SetPressed(*p.press, false);
    if (p.dragging && p.scroll) p.scroll->EndDrag();
    p.done = true;
  }
  for (int i = 0; i < count; ++i) {
    Touch t = Input::GetTouch(i);
    Pointer* p = Find(t.fingerId);
    switch (t.phase) {
      case TouchPhase::Began: {
        if (p) End(*p, t.position, false);
        Pointer np;
        np.finger = t.fingerId;
        np.pressPosition = t.position;
        GameObject* hit = Raycast(t.position);
        Selectable* s = FindSelectableUpwards(hit);
        if (s && s->IsInteractable()) {
          np.press = s;
          UiInput::SetPressed(*s, true);
        }
        np.scroll = FindScrollRectUpwards(hit);
        _pointers.push_back(np);
        break;
      }
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        if (!p) break;
        if (p->scroll && !p->dragging && Vector2::Distance(t.position, p->pressPosition) > threshold) {
          // The press becomes a scroll: the control under the finger is no longer pressed.
          p->dragging = true;
          if (p->press) UiInput::SetPressed(*p->press, false);
          p->press = nullptr;
          p->scroll->BeginDrag(p->pressPosition);
        }
        if (p->dragging && p->scroll)
          p->scroll->Drag(t.position);
        else if (p->press)
          UiInput::SetPressed(*p->press, FindSelectableUpwards(Raycast(t.position)) == p->press);
        break;
      case TouchPhase::Ended:
        if (p) End(*p, t.position, true);
        break;
      case TouchPhase::Canceled:
        if (p) End(*p, t.position, false);
        break;
    }
  }
  std::erase_if(_pointers, [](const Pointer& p) { return p.done; });
}

void UiSystem::End(Pointer& p, Vector2 position, bool released) {
  p.done = true;
  if (p.dragging && p.scroll) {
    p.scroll->EndDrag();
    return;
  }
  Selectable* s = p.press;
  if (!s) return;
  p.press = nullptr;
  UiInput::SetPressed(*s, false);
  // A click is a release over the control that was pressed.
  if (released && FindSelectableUpwards(Raycast(position)) == s && s->IsInteractable()) s->Press();
}

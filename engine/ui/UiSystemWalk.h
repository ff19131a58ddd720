#pragma once
// Template bodies of UiSystem's tree walk.
#include "engine/ui/UiSystem.h"
#include "platform/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"

template <typename F>
void UiSystem::WalkRoot(Canvas& c, F& visit) {
  GameObject& o = c.gameObject();
  if (!o.activeInHierarchy() || !c.enabled()) return;
  UiNode root;
  root.local = UiLayout::CanvasRect();
  root.toScreen = UiLayout::CanvasToScreen();
  WalkObject(o, root, visit);
}

template <typename F>
void UiSystem::WalkObject(GameObject& o, const UiNode& parent, F& visit) {
  if (!o.activeInHierarchy()) return;
  UiNode node = parent;
  node.object = &o;
  if (auto* rt = o.GetComponent<RectTransform>()) {
    const RectPlacement& p = UiLayout::ResolveUnder(*rt, parent.local, parent.toScreen);
    node.local = p.local;
    node.toScreen = p.toScreen;
  }
  for (auto& comp : o.components()) {
    if (auto* g = ComponentAs<CanvasGroup>(comp.get()); g && g->enabled()) {
      node.alpha *= g->alpha();
      node.interactable = node.interactable && g->interactable;
      node.blocksRaycasts = node.blocksRaycasts && g->blocksRaycasts;
    }
  }
  if (!visit(static_cast<const UiNode&>(node))) return;
  UiNode childBase = node;
  if (IsViewport(o)) {
    Rect r = UiLayout::Bounds(node.toScreen, node.local);
    childBase.clip = node.clipped ? UiLayout::Intersect(node.clip, r) : r;
    childBase.clipped = true;
  }
  // Index loop: a visitor must not reorder children, but the vector may be read while it runs.
  const auto& children = o.children();
  for (std::size_t i = 0; i < children.size(); ++i) WalkObject(*children[i], childBase, visit);
}

#include "engine/VisibilitySystem.h"

#include <algorithm>

#include "platform/GameObject.h"

void VisibilitySystem::Add(Renderer& r) {
  r._visibilityOrder = ++_added;
  _renderers.push_back(&r);
  NoteActivated(r);
}

void VisibilitySystem::Remove(Renderer& r) {
  std::erase(_renderers, &r);
  if (r._looked) std::erase(_active, &r);
  r._looked = false;
}

void VisibilitySystem::NoteActivated(Renderer& r) {
  if (r._looked || !r.gameObject().activeInHierarchy() || !r.gameObject().hearsLeftView()) return;
  r._looked = true;
  auto at = std::upper_bound(_active.begin(), _active.end(), r._visibilityOrder,
                             [](std::uint64_t order, const Renderer* e) { return order < e->_visibilityOrder; });
  _active.insert(at, &r);
}
void VisibilitySystem::RemoveCamera(Camera& c) { std::erase(_cameras, &c); }

void VisibilitySystem::Update() {
  _leaving.clear();
  // Every view once per frame, not once per drawing.
  _views.clear();
  for (Camera* c : _cameras)
    if (c->isActiveAndEnabled()) _views.push_back(c->ViewRect());
  std::size_t kept = 0;
  for (Renderer* r : _active) {
    const GameObject& o = r->gameObject();
    if (!o.activeInHierarchy()) {
      r->_looked = false;  // not visible (see _active); back when its object is activated
      continue;
    }
    // Its object no longer hears OnLeftView: not visible from now on, and not looked at again
    // until a component that hears it is attached.
    const bool heard = o.hearsLeftView();
    if (heard) {
      _active[kept++] = r;
    } else {
      r->_looked = false;
    }
    bool visible = false;
    if (heard && r->enabled()) {
      const Rect b = r->WorldBounds();
      for (const Rect& view : _views)
        if (view.Overlaps(b)) {
          visible = true;
          break;
        }
    }
    if (r->_visible && !visible) _leaving.push_back(r);
    r->_visible = visible;
  }
  _active.resize(kept);
  // Hooks run after the pass: a hook may move or hide other drawings.
  for (std::size_t i = 0; i < _leaving.size(); ++i) {
    GameObject& o = _leaving[i]->gameObject();
    auto& comps = o.components();
    for (std::size_t k = 0; k < comps.size(); ++k) comps[k]->OnLeftView();
  }
}

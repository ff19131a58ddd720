#include "platform/GameObject.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/VisibilitySystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/Drawing2D.h"
#include "platform/Scene.h"

GameObject::GameObject(Scene& scene, std::string name) : _scene(&scene), _name(std::move(name)) {
  _refId = scene.refs().Add(this, RefTable::Kind::Object);
  _transformRefId = scene.refs().Add(&_transform, RefTable::Kind::Transform);
}

GameObject::~GameObject() {
  _scene->refs().Release(_refId);
  _scene->refs().Release(_transformRefId);
}

RefTable::Id RefIdOf(const GameObject& object, RefTable*& table) {
  table = &object._scene->refs();
  return object._refId;
}

RefTable::Id RefIdOf(const Transform& transform, RefTable*& table) {
  const GameObject& object = transform.gameObject();
  table = &object._scene->refs();
  return object._transformRefId;
}

GameObject& GameObject::Create(std::string name, GameObject* parent) {
  // Under a parent: in the parent's scene, whichever engine this thread runs.
  return (parent ? parent->scene() : Scene::Current()).CreateObject(std::move(name), parent);
}

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31 || layer == _layer) return;
  _layer = layer;  // collision filters follow at the next physics step
  if (_scene) _scene->engine().physics().NoteLayerChanged();
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component& ref = *c;
  ref._object = this;
  _scene->Enter(ref);
  _components.push_back(std::move(c));
  // The object's drawings are looked at by the visibility pass from its first hearer on.
  if (ref.hearsLeftView() && ++_leftViewHearers == 1)
    for (auto& other : _components)
      if (auto* r = other.get() != &ref ? ComponentAs<Renderer>(other.get()) : nullptr)
        _scene->engine().visibility().NoteActivated(*r);
  _scene->NoteStructureChange();
  ref.OnAttached();
  _scene->Register(ref);
  if (!_scene->isLoading()) _scene->Created(ref);
}

void GameObject::RemoveComponent(Component& component) {
  auto it = std::find_if(_components.begin(), _components.end(),
                         [&](const std::unique_ptr<Component>& p) { return p.get() == &component; });
  if (it == _components.end() || component._removed) return;
  _scene->engine().routines().StopAllOf(component);
  component.OnDetaching();
  component._removed = true;
  if (component.hearsLeftView()) --_leftViewHearers;
  _scene->NoteStructureChange();
  _scene->Unregister(component);
  // Destroyed after the frame: the component may be removing itself from inside a hook.
  _scene->_removed.push_back(std::move(*it));
  _components.erase(it);
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
  if (parent == _parent || parent == this) return;
  // Parenting under one's own descendant would make a cycle.
  for (GameObject* up = parent; up; up = up->_parent)
    if (up == this) return;
  Vector3 worldPos = _transform.position();
  float worldRot = _transform.rotation();
  Vector3 worldScale = _transform.lossyScale();
  if (_parent) std::erase(_parent->_children, this);
  _parent = parent;
  _scene->NoteStructureChange();
  if (parent) parent->_children.push_back(this);
  if (worldPositionStays) {
    Vector3 parentScale = parent ? parent->_transform.lossyScale() : Vector3{1, 1, 1};
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
    _transform._localScale = {safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                              safeDiv(worldScale.z, parentScale.z)};
    _transform.SetPositionAndRotation(worldPos, worldRot);
  }
  _transform.NoteChanged();  // another chain of parents
  RefreshActiveInHierarchy(parent ? parent->_activeInHierarchy : true);
}

void GameObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  _activeSelf = active;
  RefreshActiveInHierarchy(_parent ? _parent->_activeInHierarchy : true);
}

void GameObject::RefreshActiveInHierarchy(bool parentActive) {
  Engine& engine = _scene->engine();
  std::vector<GameObject*>& changed = _scene->_activationScratch;
  const std::size_t begin = changed.size();
  // Flags first for the whole subtree, so every notification sees the final state.
  struct Walk {
    static void Run(GameObject& o, bool parentActive, std::vector<GameObject*>& changed) {
      bool now = parentActive && o._activeSelf;
      if (now != o._activeInHierarchy) {
        o._activeInHierarchy = now;
        changed.push_back(&o);
      }
      for (auto* child : o._children) Run(*child, now, changed);
    }
  };
  Walk::Run(*this, parentActive, changed);
  const std::size_t end = changed.size();
  if (end == begin) return;
  // Hooks may activate other objects (appending past `end`), so this range is read by index.
  for (std::size_t k = begin; k < end; ++k) {
    GameObject* o = changed[k];
    bool now = o->_activeInHierarchy;
    for (std::size_t i = 0; i < o->_components.size(); ++i) {
      Component& c = *o->_components[i];
      if (c._removed) continue;
      if (now)
        engine.NoteMayRun(c);
      else
        engine.routines().StopAllOf(c);
      c.OnActiveInHierarchyChanged(now);
    }
  }
  for (std::size_t k = begin; k < end; ++k) {
    GameObject* o = changed[k];
    if (o->_activeInHierarchy) {
      for (std::size_t i = 0; i < o->_components.size(); ++i) {
        Component& c = *o->_components[i];
        if (!c._removed && c._created && c._enabled && o->_activeInHierarchy) c.OnEnabled();
      }
    } else {
      // A drawing that was visible stops being visible now.
      bool anyVisible = false;
      for (auto& c : o->_components)
        if (auto* r = dynamic_cast<Renderer*>(c.get()); r && r->_visible) {
          r->_visible = false;
          anyVisible = true;
        }
      if (!anyVisible) continue;
      for (std::size_t i = 0; i < o->_components.size(); ++i) {
        Component& c = *o->_components[i];
        if (!c._removed && c._created) c.OnLeftView();
      }
    }
  }
  changed.resize(begin);
}

GameObject* GameObject::FindChild(const std::string& name) const {
  for (auto* c : _children)
    if (c->_name == name) return c;
  for (auto* c : _children)
    if (auto* found = c->FindChild(name)) return found;
  return nullptr;
}

GameObject& GameObject::CloneInto(GameObject* parent, RefRemap& map,
                                  std::vector<std::pair<Component*, const Component*>>& made) const {
  GameObject& copy = _scene->CreateObject(_name, nullptr);
  _scene->NoteStructureChange();
  map.Add(_refId, copy._refId);
  map.Add(_transformRefId, copy._transformRefId);
  copy._layer = _layer;
  copy._activeSelf = _activeSelf;
  copy._transform._localPosition = _transform._localPosition;
  copy._transform._localRotation = _transform._localRotation;
  copy._transform._localScale = _transform._localScale;
  copy._transform.NoteChanged();
  if (parent) {
    copy._parent = parent;
    parent->_children.push_back(&copy);
  }
  copy._activeInHierarchy = copy._activeSelf && (parent ? parent->_activeInHierarchy : true);
  for (auto& c : _components) {
    if (c->_removed) continue;
    std::unique_ptr<Component> cc = c->CloneComponent();
    Component& ref = *cc;
    ref._object = &copy;
    _scene->Enter(ref);
    if (ref.hearsLeftView()) ++copy._leftViewHearers;
    map.Add(c->_refId, ref._refId);
    copy._components.push_back(std::move(cc));
    made.emplace_back(&ref, c.get());
  }
  for (auto* child : _children) child->CloneInto(&copy, map, made);
  return copy;
}

GameObject& GameObject::Clone(GameObject* parent) const {
  RefRemap map(_scene->refs());
  std::vector<std::pair<Component*, const Component*>> made;
  Vector3 worldPos = _transform.position();
  float worldRot = _transform.rotation();
  GameObject& copy = CloneInto(parent, map, made);
  copy._transform.SetPositionAndRotation(worldPos, worldRot);
  // Every reference that the copied components' field tables list now points into the copy
  // where its target was copied too, and keeps its target outside otherwise.
  for (auto& [c, original] : made) c->RemapReferences(*original, map);
  for (auto& [c, original] : made) {
    c->OnAttached();
    _scene->Register(*c);
  }
  if (!_scene->isLoading())
    for (auto& [c, original] : made) _scene->Created(*c);
  return copy;
}

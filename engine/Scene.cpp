#include "platform/Scene.h"

#include <algorithm>

#include "engine/Engine.h"
#include "platform/SceneStatic.h"

Scene::Scene(Engine& engine) : _engine(engine) {
  _objects.reserve(1024);
  _components.reserve(4096);
  _activationScratch.reserve(1024);
  // A new scene starts from the class-wide state of a fresh process, also for code on this
  // thread that runs outside any scene.
  SceneStatics::ThreadTable().Clear();
}

Scene::~Scene() { Clear(); }

void Scene::Clear() {
  ++_structure;
  // Components go first, while every object they may refer to still exists.
  for (auto& o : _objects) {
    for (auto& c : o->_components) {
      if (!c->_removed) c->OnDetaching();
      c->_removed = true;
    }
  }
  _components.clear();
  _removed.clear();
  for (auto& o : _objects) o->_components.clear();
  _objects.clear();
  // Nothing class-wide outlives the scene (no instance pointer, no subscriber of a dead one).
  _statics.Clear();
}

Scene& Scene::Current() { return Engine::Current().scene(); }

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  _objects.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& o = *_objects.back();
  if (parent) o.SetParent(parent, false);
  return o;
}

GameObject* Scene::Find(const std::string& name) const {
  for (auto& o : _objects)
    if (o->name() == name) return o.get();
  return nullptr;
}

void Scene::BeginLoading() { _loading = true; }

void Scene::FinishLoading() {
  _loading = false;
  // OnCreated may add components or make objects; those run their own OnCreated at once.
  auto pending = std::move(_pendingCreation);
  _pendingCreation.clear();
  for (Component* c : pending) Created(*c);
}

void Scene::Enter(Component& c) {
  if (c._refTable) return;
  c._refTable = &_refs;
  c._refId = _refs.Add(&c, RefTable::Kind::Component);
  c._roles = c.Roles();
}

void Scene::Register(Component& c) {
  c._order = _nextOrder++;
  _components.push_back(&c);
  if (_loading) _pendingCreation.push_back(&c);
}

void Scene::Created(Component& c) {
  if (c._created || c._removed) return;
  c._created = true;
  _engine.NoteMayRun(c);
  c.OnCreated();
  if (!c._removed && c._enabled && c._object->activeInHierarchy()) c.OnEnabled();
}

void Scene::Unregister(Component& c) {
  auto it = std::find(_components.begin(), _components.end(), &c);
  if (it != _components.end()) {
    *it = nullptr;
    _hasHoles = true;
  }
}

void Scene::CollectRemoved() {
  _engine.ForgetRemoved();
  if (_hasHoles) {
    std::erase(_components, nullptr);
    _hasHoles = false;
  }
  _removed.clear();
}

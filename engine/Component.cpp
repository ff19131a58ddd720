/*
 * Links a component to its object and, through the object's scene, to the engine. Calls that need
 * the engine check for an object first, except the plain accessors transform and engine, which
 * require one. Enabling and routines also depend on the object being active in the hierarchy.
 */
#include "platform/Component.h"

#include "engine/Engine.h"
#include "platform/GameObject.h"

Component::~Component() {
  // Gives the id back so that the table does not go on holding an entry for a destroyed component.
  if (_refTable) _refTable->Release(_refId);
}

RefTable::Id RefIdOf(const Component& component, RefTable*& table) {
  table = component._refTable;
  return component._refId;
}

Transform& Component::transform() const { return _object->transform(); }

Engine& Component::engine() const { return _object->scene().engine(); }

bool Component::presented() const { return !_object || !engine().config().scoreOnly; }

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  // Runs even without an object, whereas OnEnabled also needs a created component on an active
  // object.
  OnEnabledChanged(enabled);
  if (!_object) return;  // not attached yet: it becomes ready when it is
  engine().NoteMayRun(*this);
  if (enabled && _created && _object->activeInHierarchy()) OnEnabled();
}

bool Component::isActiveAndEnabled() const { return _enabled && _object && _object->activeInHierarchy(); }

RoutineHandle Component::StartRoutine(Routine routine) {
  // A hidden object runs no routine (its routines end when it is deactivated).
  if (!_object || !_object->activeInHierarchy() || _removed) return {};
  return engine().routines().Start(*this, std::move(routine));
}

// A component on no object has no routines.
void Component::StopRoutine(RoutineHandle handle) {
  // Without an object there is no path to the engine.
  if (_object) engine().routines().Stop(handle);
}

void Component::StopAllRoutines() {
  if (_object) engine().routines().StopAllOf(*this);
}

bool Component::IsRoutineRunning(RoutineHandle handle) const {
  return _object && engine().routines().IsRunning(handle);
}

const std::string* RefTargetName(const void* entry, RefTable::Kind kind) {
  if (!entry) return nullptr;
  // The kind must match the entry's real type, since casts from void are not checked.
  switch (kind) {
    case RefTable::Kind::Object: return &static_cast<const GameObject*>(entry)->name();
    case RefTable::Kind::Transform: return &static_cast<const Transform*>(entry)->gameObject().name();
    default: return &static_cast<const Component*>(entry)->gameObject().name();
  }
}

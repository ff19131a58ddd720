#include "platform/Component.h"

#include "engine/Engine.h"
#include "platform/GameObject.h"

Component::~Component() {
  if (_refTable) _refTable->Release(_refId);
}

RefTable::Id RefIdOf(const Component& component, RefTable*& table) {
  table = component._refTable;
  return component._refId;
}

Transform& Component::transform() const { return _object->transform(); }

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  ++s_readinessChanges;
  OnEnabledChanged(enabled);
  if (!_object) return;
  if (enabled && _created && _object->activeInHierarchy()) OnEnabled();
}

bool Component::isActiveAndEnabled() const { return _enabled && _object && _object->activeInHierarchy(); }

RoutineHandle Component::StartRoutine(Routine routine) {
  // A hidden object runs no routine (its routines end when it is deactivated).
  if (!_object || !_object->activeInHierarchy() || _removed) return {};
  return Engine::Current().routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { Engine::Current().routines().Stop(handle); }

void Component::StopAllRoutines() { Engine::Current().routines().StopAllOf(*this); }

bool Component::IsRoutineRunning(RoutineHandle handle) const { return Engine::Current().routines().IsRunning(handle); }

#pragma once
#include "platform/CloneMap.h"

/// A reference from a component to an object or component of the scene (a configured field).
/// It reads like a pointer; what it adds is the right behaviour under a deep copy: a slot copied
/// along with its hierarchy points at the copy of its target when the target was copied too,
/// and keeps pointing outside otherwise.
template <typename T>
class RefSlot {
 public:
  RefSlot() = default;
  RefSlot(T* p) : _p(p) {}  // NOLINT: converts like a pointer
  RefSlot(const RefSlot& o) : _p(o._p) {
    if (CloneMap* map = CloneMap::Active()) map->Enrol(this, &RemapSlot);
  }
  RefSlot& operator=(const RefSlot& o) {
    _p = o._p;
    return *this;
  }
  RefSlot& operator=(T* p) {
    _p = p;
    return *this;
  }
  ~RefSlot() {
    if (CloneMap* map = CloneMap::Active()) map->Withdraw(this);
  }

  T* get() const { return _p; }
  operator T*() const { return _p; }  // NOLINT: reads like a pointer
  T* operator->() const { return _p; }
  T& operator*() const { return *_p; }

 private:
  static void RemapSlot(void* slot, const CloneMap& map) {
    auto* self = static_cast<RefSlot*>(slot);
    self->_p = map.Remap(self->_p);
  }
  T* _p = nullptr;
};

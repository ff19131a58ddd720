#pragma once
#include <unordered_map>
#include <utility>
#include <vector>

/// During a deep copy, maps every object and component of the original hierarchy to its copy,
/// so that references inside the copied hierarchy point into the copy. While a copy is under
/// way its map is the active one: every RefSlot copied meanwhile enrols with it and is remapped
/// once the whole hierarchy has been copied, so components need no code of their own for it.
class CloneMap {
 public:
  /// Becomes the active map until destroyed (copies nest: the previous one comes back).
  CloneMap() : _previous(s_active) { s_active = this; }
  ~CloneMap() { s_active = _previous; }
  CloneMap(const CloneMap&) = delete;
  CloneMap& operator=(const CloneMap&) = delete;

  void Add(const void* original, void* copy) { _map[original] = copy; }
  /// The copy of p when p belongs to the copied hierarchy, otherwise p itself.
  template <typename T>
  T* Remap(T* p) const {
    if (!p) return p;
    auto it = _map.find(static_cast<const void*>(p));
    return it == _map.end() ? p : static_cast<T*>(it->second);
  }

  /// The map of the copy under way, or null.
  static CloneMap* Active() { return s_active; }
  using SlotRemap = void (*)(void* slot, const CloneMap& map);
  /// A reference slot copied during this copy: remapped by RemapSlots.
  void Enrol(void* slot, SlotRemap remap) { _slots.emplace_back(slot, remap); }
  /// A slot that went away before the copy finished (a temporary).
  void Withdraw(void* slot) {
    for (std::size_t i = _slots.size(); i-- > 0;)
      if (_slots[i].first == slot) {
        _slots.erase(_slots.begin() + static_cast<long>(i));
        return;
      }
  }
  /// Points every enrolled slot into the copy (after the whole hierarchy is copied).
  void RemapSlots() {
    for (auto& [slot, remap] : _slots) remap(slot, *this);
    _slots.clear();
  }

 private:
  static inline thread_local CloneMap* s_active = nullptr;  // each thread clones for its own engine
  CloneMap* _previous;
  std::unordered_map<const void*, void*> _map;
  std::vector<std::pair<void*, SlotRemap>> _slots;
};

#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <vector>

class Component;
class GameObject;
class Transform;

/// Reports a reference used against the rules (stale, copied without remapping, into no scene)
/// and ends the process: in every build, since carrying on would read another object.
[[noreturn, gnu::cold, gnu::noinline]] inline void RefFailure(const char* what) {
  std::fprintf(stderr, "Ref: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

/// A scene's table of referable things: every object, its Transform and every attached
/// component has an entry, found by index and checked by generation. A freed entry's generation
/// moves on, so a handle to what was there before no longer matches.
class RefTable {
 public:
  enum class Kind : std::uint8_t { Free, Object, Transform, Component };
  struct Id {
    std::uint32_t index = kNone;
    std::uint32_t generation = 0;
  };
  static constexpr std::uint32_t kNone = 0xffffffffu;

  RefTable() = default;
  RefTable(const RefTable&) = delete;
  RefTable& operator=(const RefTable&) = delete;

  Id Add(void* target, Kind kind) {
    std::uint32_t index;
    if (!_free.empty()) {
      index = _free.back();
      _free.pop_back();
    } else {
      index = static_cast<std::uint32_t>(_entries.size());
      _entries.push_back({});
    }
    Entry& e = _entries[index];
    e.target = target;
    e.kind = kind;
    return {index, e.generation};
  }
  void Release(Id id) {
    Entry& e = _entries[id.index];
    e.target = nullptr;
    e.kind = Kind::Free;
    e.generation = (e.generation + 1) & kGenerationMask;
    _free.push_back(id.index);
  }
  /// The live target of a handle; a stale one (its entry freed or reused) ends the process.
  void* Resolve(Id id, Kind kind) const {
    const Entry& e = _entries[id.index];
    if (e.generation != id.generation || e.kind == Kind::Free)
      RefFailure("a reference to an object or component that no longer exists (its slot was freed or reused)");
    if (e.kind != kind) RefFailure("a reference resolved as the wrong kind of target");
    return e.target;
  }
  /// The current generation of an entry (the remapped handle of a copy takes it).
  std::uint32_t GenerationAt(std::uint32_t index) const { return _entries[index].generation; }

  /// The top bit of a handle's generation marks a handle copied but not yet remapped.
  static constexpr std::uint32_t kGenerationMask = 0x7fffffffu;

 private:
  struct Entry {
    void* target = nullptr;
    std::uint32_t generation = 0;
    Kind kind = Kind::Free;
  };
  std::vector<Entry> _entries;
  std::vector<std::uint32_t> _free;
};

/// The old-index-to-new-index map of one deep copy: every object, Transform and component of the
/// original hierarchy against its copy, in the copy's table (the same scene's).
class RefRemap {
 public:
  explicit RefRemap(const RefTable& table) : _table(&table) {}
  void Add(RefTable::Id original, RefTable::Id copy) { _pairs.emplace_back(original.index, copy); }
  /// The copy's handle when `id` was copied, otherwise `id` itself (a target outside the copy).
  RefTable::Id Map(RefTable::Id id) const {
    for (const auto& [from, to] : _pairs)
      if (from == id.index) return to;
    return id;
  }
  const RefTable& table() const { return *_table; }

 private:
  const RefTable* _table;
  std::vector<std::pair<std::uint32_t, RefTable::Id>> _pairs;
};

/// What can be referred to, and the id it is found by (defined by the engine).
RefTable::Id RefIdOf(const GameObject& object, RefTable*& table);
RefTable::Id RefIdOf(const Transform& transform, RefTable*& table);
RefTable::Id RefIdOf(const Component& component, RefTable*& table);

/// A reference from a component to an object, a Transform or a component of the same scene: an
/// index and a generation into the scene's table (and the target's address, handed out once the
/// entry is found live). It reads like a pointer (->, *, get, explicit
/// bool) but is not one:
/// - a deep copy remaps it explicitly: the component's field table names it, and the copy points
///   it at the copy of its target (or keeps an outside target);
/// - a handle made by the copy constructor is marked until remapped; reading it before then (a
///   reference not in its component's field table) ends the process with a message;
/// - it cannot be copy-assigned (`a = b.get()` says that the target is meant, not the slot);
/// - reading a handle whose target was freed ends the process with a message.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: converts like a pointer
  Ref(T* p) { Set(p); }   // NOLINT: converts like a pointer
  Ref(const Ref& o) : _table(o._table), _id(o._id), _p(o._p) {
    if (_table) _id.generation |= kCopied;
  }
  Ref(Ref&& o) noexcept : _table(o._table), _id(o._id), _p(o._p) {}
  Ref& operator=(const Ref&) = delete;
  Ref& operator=(Ref&& o) noexcept {
    _table = o._table;
    _id = o._id;
    _p = o._p;
    return *this;
  }
  Ref& operator=(T* p) {
    Set(p);
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    Set(nullptr);
    return *this;
  }

  T* get() const {
    if (!_table) return nullptr;
    Check();
    _table->Resolve(_id, KindOf());
    return _p;
  }
  T* operator->() const {
    T* p = get();
    if (!p) RefFailure("an empty reference was read through ->");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const T* p) const { return get() == p; }
  /// The table's entry for the target (the object, its Transform, or the component as a
  /// Component), null when empty: for code that handles any target without knowing its class.
  void* entry() const {
    if (!_table) return nullptr;
    Check();
    return _table->Resolve(_id, KindOf());
  }
  static constexpr RefTable::Kind kind() { return KindOf(); }

  /// Points this handle (of a copied component) at what `original` refers to, remapped into the
  /// copy by `map`.
  void RemapFrom(const Ref& original, const RefRemap& map) {
    _table = original._table;
    _p = original._p;
    _id = original._id;
    if (!_table) return;
    RefTable::Id from = original._id;
    from.generation &= RefTable::kGenerationMask;
    void* before = _table->Resolve(from, KindOf());
    _id = map.Map(from);
    if (_id.index == from.index) return;
    // The copy is of the same class as its original, so the target sits at the same distance
    // from the entry's (component) address in both.
    void* after = _table->Resolve(_id, KindOf());
    const std::ptrdiff_t offset = reinterpret_cast<char*>(_p) - static_cast<char*>(before);
    _p = reinterpret_cast<T*>(static_cast<char*>(after) + offset);
  }

 private:
  static constexpr std::uint32_t kCopied = ~RefTable::kGenerationMask;
  static constexpr RefTable::Kind KindOf() {
    if constexpr (std::is_same_v<T, GameObject>)
      return RefTable::Kind::Object;
    else if constexpr (std::is_same_v<T, Transform>)
      return RefTable::Kind::Transform;
    else
      return RefTable::Kind::Component;
  }
  void Check() const {
    if (_id.generation & kCopied)
      RefFailure(
          "a reference copied with its component but not remapped: list it in the component's "
          "Fields() so that a deep copy points it into the copy");
  }
  void Set(T* p) {
    _p = p;
    if (!p) {
      _table = nullptr;
      _id = {};
      return;
    }
    RefTable* table = nullptr;
    if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Transform>)
      _id = RefIdOf(*p, table);
    else
      _id = RefIdOf(static_cast<const Component&>(*p), table);
    if (!table) RefFailure("a reference to a component that is not attached to an object of a scene");
    _table = table;
  }

  RefTable* _table = nullptr;
  RefTable::Id _id;
  /// The target as of the last set or remap, handed out only after the id was checked.
  T* _p = nullptr;
};

#pragma once
// Class-wide (static) state of a game class lives as long as one scene. Declaring it as a
// SceneStatic is the one way to register it: the declaration is only a key, and the value lives
// in the running scene's table (made from its initial value on first use, gone with the scene),
// so each scene starts from the state of a fresh process, engines side by side on other threads
// keep their own, and nobody keeps a list of them.
//
//   static inline SceneStatic<Event<int>> OnScoreChanged;     // class types: OnScoreChanged->...
//   inline static SceneStatic<float> s_NextY{0};               // scalars: read and assigned
//
// The scene is the one of the calling thread's engine; a thread without one has a table of its
// own, emptied whenever a scene is made on it.
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace SceneStatics {

/// The values of the SceneStatics one scene has used, by the declarations' keys.
class Table {
 public:
  Table() = default;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  ~Table() { Clear(); }

  template <typename T, typename Make>
  T& Get(std::size_t key, Make make) {
    // Read many times a frame: the lookup stays small enough to inline, the first use is apart.
    if (key < _values.size() && _values[key].value) [[likely]]
      return *static_cast<T*>(_values[key].value);
    return MakeValue<T>(key, make);
  }
  /// Destroys every value, the latest made first (a value's destructor may still reach others).
  void Clear();

 private:
  struct Value {
    void* value = nullptr;
    void (*destroy)(void*) = nullptr;
  };
  template <typename T, typename Maker>
  [[gnu::noinline]] T& MakeValue(std::size_t key, Maker make) {
    return *static_cast<T*>(Add(key, make(), [](void* p) { delete static_cast<T*>(p); }));
  }
  void* Add(std::size_t key, void* value, void (*destroy)(void*));
  std::vector<Value> _values;
  std::vector<std::size_t> _made;  ///< keys in the order their values were made
};

/// A key for a new declaration (declarations are made on any thread, in no set order).
std::size_t NewKey();
/// The calling thread's own table (emptied when a scene is made on the thread).
Table& ThreadTable();
/// The table of the scene of the calling thread's current engine, null while it has none (kept
/// by the engine).
extern constinit thread_local Table* t_sceneTable;
/// The table of the calling thread's running scene, or the thread's own outside a scene.
inline Table& Current() { return t_sceneTable ? *t_sceneTable : ThreadTable(); }

}  // namespace SceneStatics

template <typename T, bool IsClass = std::is_class_v<T>>
class SceneStatic;

/// A class type: reached with -> (or get(), or as a T&), reset to T{}.
template <typename T>
class SceneStatic<T, true> {
 public:
  SceneStatic() : _key(SceneStatics::NewKey()) {}
  SceneStatic(const SceneStatic&) = delete;
  SceneStatic& operator=(const T& value) {
    get() = value;
    return *this;
  }
  SceneStatic& operator=(T&& value) {
    get() = std::move(value);
    return *this;
  }
  T& get() const {
    return SceneStatics::Current().Get<T>(_key, [] { return new T(); });
  }
  T* operator->() const { return &get(); }
  T& operator*() const { return get(); }
  operator T&() const { return get(); }  // NOLINT: reads like the value

 private:
  std::size_t _key;
};

/// A scalar or pointer: reads as the value, assigns like it, reset to its initial value.
template <typename T>
class SceneStatic<T, false> {
 public:
  SceneStatic(T initial = T{}) : _initial(initial), _key(SceneStatics::NewKey()) {}
  SceneStatic(const SceneStatic&) = delete;
  SceneStatic& operator=(T value) {
    get() = value;
    return *this;
  }
  SceneStatic& operator=(const SceneStatic& other) { return *this = static_cast<T>(other); }
  operator T() const { return get(); }  // NOLINT: reads like the value
  T& get() const {
    return SceneStatics::Current().Get<T>(_key, [this] { return new T(_initial); });
  }

 private:
  const T _initial;
  std::size_t _key;
};

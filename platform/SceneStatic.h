#pragma once
// Class-wide (static) state of a game class lives as long as one scene. Declaring it as a
// SceneStatic is the one way to register it: every SceneStatic goes back to its initial value
// when a scene is made and when a scene ends, so each scene (one per process in the game, one
// per test) starts from the state of a fresh process and nobody keeps a list of them.
//
//   static inline SceneStatic<Event<int>> OnScoreChanged;     // class types: used as the type
//   inline static SceneStatic<float> s_NextY{0};               // scalars: read and assigned
#include <type_traits>
#include <utility>

namespace SceneStatics {
using ResetFn = void (*)(void* self);
/// Called once per SceneStatic, when it is made.
void Enrol(void* self, ResetFn reset);
/// Puts every SceneStatic back to its initial value (the Scene does this).
void ResetAll();
}  // namespace SceneStatics

template <typename T, bool IsClass = std::is_class_v<T>>
class SceneStatic;

/// A class type: the holder is the value (members and methods as T's), reset to T{}.
template <typename T>
class SceneStatic<T, true> : public T {
 public:
  SceneStatic() : T() { SceneStatics::Enrol(this, &Reset); }
  SceneStatic(const SceneStatic&) = delete;
  using T::operator=;
  T& get() { return *this; }
  const T& get() const { return *this; }

 private:
  static void Reset(void* self) { static_cast<T&>(*static_cast<SceneStatic*>(self)) = T{}; }
};

/// A scalar or pointer: reads as the value, assigns like it, reset to its initial value.
template <typename T>
class SceneStatic<T, false> {
 public:
  SceneStatic(T initial = T{}) : _initial(initial), _value(initial) { SceneStatics::Enrol(this, &Reset); }
  SceneStatic(const SceneStatic&) = delete;
  SceneStatic& operator=(T value) {
    _value = value;
    return *this;
  }
  SceneStatic& operator=(const SceneStatic& other) { return *this = other._value; }
  operator T() const { return _value; }  // NOLINT: reads like the value
  T& get() { return _value; }

 private:
  static void Reset(void* self) {
    auto* s = static_cast<SceneStatic*>(self);
    s->_value = s->_initial;
  }
  T _initial;
  T _value;
};

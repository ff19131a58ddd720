#pragma once
#include <cstdint>
#include <memory>
#include <type_traits>

#include "platform/Fields.h"
#include "platform/FrameScheduler.h"
#include "platform/Ref.h"

class GameObject;
class Transform;
class Collider2D;
class Component;
class Engine;

/// Base of everything attached to a GameObject. The engine calls the hooks:
/// - OnCreated: once, when the object is created (after the whole scene is loaded, for the
///   authored scene; at once for objects made later).
/// - OnEnabled: each time the object becomes active in the hierarchy (also after OnCreated).
/// - OnFirstFrame: before the component's first OnFrame/OnPhysicsStep, after every OnCreated.
/// - OnFrame: every rendered frame; OnPhysicsStep: every fixed physics step.
/// - OnLeftView: when a drawing on the object stops being visible (also on deactivation).
/// - OnTriggerEntered: when another collider first overlaps a trigger of this object or the
///   object's collider enters another's trigger.
/// - OnAppSuspending: once when the app goes to the background, once when it is about to quit.
/// Hooks run only while the object is active in the hierarchy and the component is enabled.
class Component {
 public:
  Component() = default;
  /// Copies configuration only; the copy belongs to no object until attached.
  Component(const Component& other) : _enabled(other._enabled) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  GameObject& gameObject() const { return *_object; }
  /// The engine running this component's scene (attached components only).
  Engine& engine() const;
  /// False while the engine re-simulates only what can change the score (nothing is seen or
  /// heard): a presentation-only component need not answer the game's events then.
  bool presented() const;
  Transform& transform() const;
  template <typename T>
  T* GetComponent() const;

  bool enabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  /// Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;

  virtual void OnCreated() {}
  virtual void OnFirstFrame() {}
  /// The empty defaults note that the class has no such hook, so the engine stops calling it.
  virtual void OnFrame() { _noFrameHook = true; }
  virtual void OnPhysicsStep() { _noPhysicsHook = true; }
  virtual void OnEnabled() {}
  virtual void OnLeftView() {}
  virtual void OnTriggerEntered(Collider2D& /*other*/) {}
  /// The app is going to the background or is about to quit: the last chance to store what must
  /// survive the process being ended. Called on every active component that had its first frame.
  virtual void OnAppSuspending() {}

  /// Runs the routine's first step now; the engine resumes it from then on.
  RoutineHandle StartRoutine(Routine routine);
  /// Ends the routine between two steps; a stale or empty handle is ignored.
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();
  bool IsRoutineRunning(RoutineHandle handle) const;

  /// A copy of this component's configuration (see ComponentOf).
  virtual std::unique_ptr<Component> CloneComponent() const = 0;

  /// True when this is a `key` class (see ComponentKey): what GetComponent asks for a class made
  /// with ComponentOf, much cheaper than a dynamic_cast (which compares type names) in the
  /// lookups that run every frame.
  virtual bool IsA(const void* /*key*/) const { return false; }
  /// Hands the fields of the class's table to `sink` (nothing for a class without one).
  virtual void InspectFields(FieldSink& /*sink*/) const {}

  /// What the class is for, as ComponentOf reads it off the class: `Presentation` for a class
  /// that declares `static constexpr bool kPresentationOnly = true` (it only shows or plays what
  /// the game does: it draws no random number, moves no body, changes no score, no control and
  /// nothing another component reads), `HearsLeftView` for a class with its own OnLeftView.
  enum Role : std::uint8_t { Presentation = 1, HearsLeftView = 2 };
  virtual std::uint8_t Roles() const { return 0; }
  bool presentationOnly() const { return (_roles & Presentation) != 0; }
  bool hearsLeftView() const { return (_roles & HearsLeftView) != 0; }

 protected:
  bool isAttached() const { return _object != nullptr; }
  /// Points the copy's references (this, made by CloneComponent from `original`) into the copy.
  virtual void RemapReferences(const Component& original, const RefRemap& map) = 0;
  /// Engine-side notifications for built-in components (drawings, bodies, colliders).
  virtual void OnAttached() {}
  virtual void OnDetaching() {}
  virtual void OnActiveInHierarchyChanged(bool /*active*/) {}
  virtual void OnEnabledChanged(bool /*enabled*/) {}

 private:
  friend class GameObject;
  friend class Scene;
  friend class Engine;
  friend RefTable::Id RefIdOf(const Component&, RefTable*&);
  GameObject* _object = nullptr;
  /// Its entry in the scene's reference table, from attachment on.
  RefTable* _refTable = nullptr;
  RefTable::Id _refId;
  bool _enabled = true;
  bool _created = false;
  bool _hadFirstFrame = false;
  bool _removed = false;
  bool _noFrameHook = false;
  bool _noPhysicsHook = false;
  /// In the engine's lists of those to visit for a first frame, frame hooks, physics hooks.
  bool _inFirstFrames = false;
  bool _inFrameHooks = false;
  bool _inPhysicsHooks = false;
  /// Its place in the scene's component order (set when the scene takes it).
  std::uint64_t _order = 0;
  /// Roles(), noted when the component enters its scene.
  std::uint8_t _roles = 0;
};

/// One address per component class.
template <typename T>
const void* ComponentKey() {
  static const char key = 0;
  return &key;
}

/// Supplies CloneComponent through the copy constructor, and the remapping of the references
/// that the class's field table (and its base's) lists: class Coin : public ComponentOf<Coin>.
/// Base may be another component class: class Bar : public ComponentOf<Bar, BaseObstacle>.
template <typename Derived, typename Base = Component>
class ComponentOf : public Base {
 public:
  using Base::Base;
  using FieldBase = Base;
  /// The class this ComponentOf made (a class deriving from it without its own names its base).
  using ComponentSelf = Derived;
  std::unique_ptr<Component> CloneComponent() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
  bool IsA(const void* key) const override { return key == ComponentKey<Derived>() || Base::IsA(key); }
  void InspectFields(FieldSink& sink) const override { PutFields<Derived>(static_cast<const Derived&>(*this), sink); }
  std::uint8_t Roles() const override {
    std::uint8_t roles = 0;
    if constexpr (requires { Derived::kPresentationOnly; })
      if constexpr (Derived::kPresentationOnly) roles |= Component::Presentation;
    // The type of &Derived::OnLeftView names the class that declared the hook last.
    if constexpr (!std::is_same_v<decltype(&Derived::OnLeftView), void (Component::*)()>)
      roles |= Component::HearsLeftView;
    return roles;
  }

 protected:
  void RemapReferences(const Component& original, const RefRemap& map) override {
    RemapRefFields<Derived>(static_cast<const Derived&>(original), static_cast<Derived&>(*this), map);
  }
};

/// `c` as a T, or null: through IsA for a class made with ComponentOf, else a dynamic_cast.
template <typename T>
T* ComponentAs(Component* c) {
  if constexpr (requires { typename T::ComponentSelf; }) {
    if constexpr (std::is_same_v<typename T::ComponentSelf, T>)
      return c->IsA(ComponentKey<T>()) ? static_cast<T*>(c) : nullptr;
    else
      return dynamic_cast<T*>(c);
  } else {
    return dynamic_cast<T*>(c);
  }
}

#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Transform.h"

class Scene;

/// A scene object: a name, a layer, an own active flag, a parent and children, a Transform and
/// its components. The scene owns every object for its whole life; the game pools, it never
/// destroys in play.
class GameObject {
 public:
  GameObject(Scene& scene, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  /// A new object in the current scene, optionally under a parent (keeping identity placement).
  static GameObject& Create(std::string name = "", GameObject* parent = nullptr);

  Scene& scene() const { return *_scene; }
  const std::string& name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  /// Physics layer, 0 to 31.
  int layer() const { return _layer; }
  void SetLayer(int layer);

  bool activeSelf() const { return _activeSelf; }
  /// Own flag and every ancestor's.
  bool activeInHierarchy() const { return _activeInHierarchy; }
  /// Activation calls OnEnabled; deactivation stops routines and raises OnLeftView for drawings
  /// that were visible, after the flag is already false.
  void SetActive(bool active);

  Transform& transform() { return _transform; }
  const Transform& transform() const { return _transform; }
  GameObject* parent() const { return _parent; }
  const std::vector<GameObject*>& children() const { return _children; }
  void SetParent(GameObject* parent, bool worldPositionStays = true);

  template <typename T, typename... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  template <typename T>
  T* GetComponent() const {
    for (auto& c : _components)
      if (!c->_removed)
        if (auto* t = ComponentAs<T>(c.get())) return t;
    return nullptr;
  }
  template <typename T>
  void GetComponents(std::vector<T*>& out) const {
    for (auto& c : _components)
      if (!c->_removed)
        if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
  }
  /// This object first, then its descendants depth first; includeInactive as named.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (includeInactive || _activeInHierarchy)
      if (auto* t = GetComponent<T>()) return t;
    for (auto* child : _children)
      if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return _components; }
  /// Detaches the component at once (no more hooks); it is destroyed after the frame.
  void RemoveComponent(Component& component);

  /// Deep copy: components (through CloneComponent) and children, with references inside the
  /// hierarchy remapped to the copies. The copy keeps the original's world placement and is a
  /// child of `parent` (or a root object).
  GameObject& Clone(GameObject* parent = nullptr) const;
  /// A descendant by name (direct children first), or nullptr.
  GameObject* FindChild(const std::string& name) const;
  /// True while a Rigidbody2D is attached: drawings look for the nearest body above them every
  /// frame, and most objects have none.
  bool hasBody() const { return _bodies > 0; }
  /// True while a component with its own OnLeftView is attached: only such objects' drawings
  /// are looked at by the visibility pass.
  bool hearsLeftView() const { return _leftViewHearers > 0; }

 private:
  friend class Scene;
  friend class Transform;
  friend class Rigidbody2D;
  friend RefTable::Id RefIdOf(const GameObject&, RefTable*&);
  friend RefTable::Id RefIdOf(const Transform&, RefTable*&);
  void Attach(std::unique_ptr<Component> c);
  void RefreshActiveInHierarchy(bool parentActive);
  GameObject& CloneInto(GameObject* parent, RefRemap& map,
                        std::vector<std::pair<Component*, const Component*>>& made) const;

  Scene* _scene;
  /// Its entry and its Transform's in the scene's reference table.
  RefTable::Id _refId;
  RefTable::Id _transformRefId;
  std::string _name;
  int _layer = 0;
  bool _activeSelf = true;
  bool _activeInHierarchy = true;
  int _bodies = 0;
  int _leftViewHearers = 0;
  GameObject* _parent = nullptr;
  std::vector<GameObject*> _children;
  Transform _transform{*this};
  std::vector<std::unique_ptr<Component>> _components;
};

template <typename T>
T* Component::GetComponent() const {
  return _object ? _object->GetComponent<T>() : nullptr;
}

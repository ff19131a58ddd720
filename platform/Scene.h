#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/SceneStatic.h"

class Engine;

/// Owns every object of the running game and the flat list of components whose hooks the engine
/// calls. While the authored scene is being built (BeginLoading/FinishLoading) no hook runs;
/// FinishLoading then calls every OnCreated, and OnEnabled for active objects, in creation order.
class Scene {
 public:
  explicit Scene(Engine& engine);
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  /// The scene of the calling thread's engine.
  static Scene& Current();

  Engine& engine() const { return _engine; }
  /// The class-wide game state of this scene (see SceneStatic).
  SceneStatics::Table& statics() { return _statics; }
  /// Detaches and frees every component and object; the class-wide state goes last. The engine
  /// calls it before it lets the scene go, so that components leaving reach a whole engine.
  void Clear();

  GameObject& CreateObject(std::string name = "", GameObject* parent = nullptr);
  /// The first root-or-nested object with this name, or nullptr.
  GameObject* Find(const std::string& name) const;
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return _objects; }

  void BeginLoading();
  void FinishLoading();
  bool isLoading() const { return _loading; }

  /// Components in creation order; removed ones are null until the next compaction.
  std::vector<Component*>& components() { return _components; }
  /// Destroys components removed during the frame and compacts the list.
  void CollectRemoved();
  /// Every object, Transform and attached component by index and generation (what a Ref holds).
  RefTable& refs() { return _refs; }
  /// Grows whenever an object changes parent or gains or loses a component: what was found by
  /// walking the hierarchy (a rectangle's parent rectangle, its root canvas) holds while it stays.
  std::uint64_t structureVersion() const { return _structure; }
  void NoteStructureChange() { ++_structure; }
  /// A new mark for a transform that changed: every change is marked later than all before it.
  std::uint64_t NextTransformMark() { return ++_transformMarks; }
  /// True when a component was removed since the last CollectRemoved.
  bool hasRemoved() const { return !_removed.empty() || _hasHoles; }

 private:
  friend class GameObject;
  void Register(Component& c);
  void Created(Component& c);
  void Unregister(Component& c);
  /// Gives an attached component its reference entry.
  void Enter(Component& c);

  Engine& _engine;
  // First: a value of the class-wide state outlives every component that may reach it.
  SceneStatics::Table _statics;
  // Before the objects, so that it outlives every object and component that releases its entry.
  RefTable _refs;
  std::vector<std::unique_ptr<GameObject>> _objects;
  std::vector<Component*> _components;
  std::vector<std::unique_ptr<Component>> _removed;
  std::vector<Component*> _pendingCreation;
  /// Objects whose active-in-hierarchy flag changed, for every (possibly nested) activation under
  /// way: each works on its own range at the end, so steady-state play allocates nothing.
  std::vector<GameObject*> _activationScratch;
  bool _loading = false;
  bool _hasHoles = false;
  /// The next component's place in the scene's order.
  std::uint64_t _nextOrder = 1;
  std::uint64_t _structure = 1;
  std::uint64_t _transformMarks = 0;
};

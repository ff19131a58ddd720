#pragma once
#include <cstdint>
#include <vector>

#include "platform/Drawing2D.h"

/// Tracks every drawing and the cameras; at the end of each frame compares the bounds of each
/// drawing whose object hears OnLeftView with the cameras' views and raises OnLeftView on drawings that stopped being
/// visible. Drawings that were never seen raise nothing.
class VisibilitySystem {
 public:
  VisibilitySystem() {
    _renderers.reserve(2048);
    _active.reserve(2048);
    _leaving.reserve(256);
    _views.reserve(8);
  }
  void Add(Renderer& r);
  void Remove(Renderer& r);
  /// The renderer's object became active in the hierarchy, or gained a component that hears
  /// OnLeftView: it is looked at again.
  void NoteActivated(Renderer& r);
  void AddCamera(Camera& c) { _cameras.push_back(&c); }
  void RemoveCamera(Camera& c);
  Camera* mainCamera() const { return _cameras.empty() ? nullptr : _cameras.front(); }
  const std::vector<Renderer*>& renderers() const { return _renderers; }
  /// Step 8 of a frame. Only drawings whose object has a component that hears OnLeftView are
  /// looked at: the others raise nothing anyone acts on, and stay not visible.
  void Update();

 private:
  std::vector<Renderer*> _renderers;
  /// The renderers on objects that were active in the hierarchy and heard OnLeftView when last
  /// looked at, in the order of `_renderers`: one on an inactive object is invisible (it was
  /// hidden when its object was deactivated) and stays so, and one whose object hears nothing is
  /// never marked seen, so the pass need not look at either until that changes.
  std::vector<Renderer*> _active;
  std::uint64_t _added = 0;
  std::vector<Camera*> _cameras;
  std::vector<Renderer*> _leaving;
  std::vector<Rect> _views;
};

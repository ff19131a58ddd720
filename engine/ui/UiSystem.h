#pragma once
#include <utility>
#include <vector>

#include "core/Color.h"
#include "core/Vector.h"
#include "engine/ui/UiLayout.h"

class Canvas;
struct UiDrawList;
class GameObject;
class Graphic;
class ScrollRect;
class Selectable;

/// One object met while walking the interface trees in draw order.
struct UiNode {
  GameObject* object = nullptr;
  /// The object's own layout rectangle, or the nearest ancestor's when it has none.
  Rect local;
  UiAffine toScreen;
  float alpha = 1;
  bool blocksRaycasts = true;
  bool interactable = true;
  bool clipped = false;
  Rect clip;
};

/// The interface toolkit of one engine: the canvases, scroll views and controls, and the fingers
/// being tracked. Owned by the Engine, which calls Dispatch at its step of the frame.
class UiSystem {
 public:
  /// The running engine's toolkit.
  static UiSystem& Get();
  /// The running engine's toolkit, or null when no engine runs.
  static UiSystem* IfExists();

  void AddCanvas(Canvas& c) { _canvases.push_back(&c); }
  void RemoveCanvas(Canvas& c);
  void AddScrollRect(ScrollRect& s) { _scrollRects.push_back(&s); }
  void RemoveScrollRect(ScrollRect& s);
  void AddSelectable(Selectable& s) { _selectables.push_back(&s); }
  void RemoveSelectable(Selectable& s);
  const std::vector<Selectable*>& selectables() const { return _selectables; }
  /// Reused by the draw list so that a steady frame allocates nothing.
  std::vector<std::pair<const Graphic*, const Selectable*>> tintScratch;

  /// Calls visit(node) for every object active in the hierarchy under every root canvas, back
  /// to front. visit returns false to skip the object's children.
  template <typename F>
  void Walk(F&& visit) {
    SortRoots();
    for (Canvas* c : _sortedRoots) WalkRoot(*c, visit);
  }

  /// The topmost node whose graphic takes touches at the point, or null (see Ui::Raycast).
  GameObject* Raycast(Vector2 screen);

  /// Runs before OnFrame: presses, drags, releases.
  void Dispatch();
  /// A control or scroll view went away or was deactivated: forget its fingers.
  void Forget(const Selectable& s);
  void Forget(const ScrollRect& s);

 private:
  struct Pointer {
    int finger = 0;
    Vector2 pressPosition{};
    Selectable* press = nullptr;
    ScrollRect* scroll = nullptr;
    bool dragging = false;
    bool done = false;
  };

  void SortRoots();
  template <typename F>
  void WalkRoot(Canvas& c, F& visit);
  template <typename F>
  void WalkObject(GameObject& o, const UiNode& parent, F& visit);
  bool IsViewport(const GameObject& o) const;
  Pointer* Find(int finger);
  void End(Pointer& p, Vector2 position, bool released);

  std::vector<Canvas*> _canvases;
  std::vector<Canvas*> _sortedRoots;
  std::vector<ScrollRect*> _scrollRects;
  std::vector<Selectable*> _selectables;
  std::vector<Pointer> _pointers;
};

/// The interface of `ui`'s engine, back to front, as the renderers draw it (what the platform's
/// BuildUiDrawList gives for the calling thread's engine).
void BuildUiDrawList(UiSystem& ui, UiDrawList& out);

/// Sets the pressed look of a control (touch dispatch only).
class UiInput {
 public:
  static void SetPressed(Selectable& s, bool pressed);
};

/// The nearest Selectable (enabled) on the object or an ancestor.
Selectable* FindSelectableUpwards(GameObject* o);
/// The nearest active and enabled ScrollRect on the object or an ancestor.
ScrollRect* FindScrollRectUpwards(GameObject* o);
Color MultiplyColor(Color a, Color b);

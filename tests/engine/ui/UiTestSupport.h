#pragma once
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/InterfaceToolkit.h"

/// A headless engine at a given screen size with one canvas, and helpers to place elements and
/// to touch the screen through the real input path.
struct UiWorld {
  explicit UiWorld(int width = 1080, int height = 1920)
      : engine(std::make_unique<Engine>(EngineConfig{.screenWidth = width, .screenHeight = height})),
        canvas(Ui::CreateCanvas("Canvas")) {}

  static constexpr double Frame = 1.0 / 60.0;

  /// An element under parent (default: the canvas) with fixed centre anchors.
  GameObject& Element(const std::string& name, Vector2 position, Vector2 size, GameObject* parent = nullptr) {
    GameObject& o = Ui::CreateElement(name, parent ? parent : &canvas);
    auto* rt = o.GetComponent<RectTransform>();
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return o;
  }
  /// An element with an Image and a Button; clicks counted in *clicks when given.
  Button& MakeButton(const std::string& name, Vector2 position, Vector2 size, GameObject* parent = nullptr,
                     int* clicks = nullptr) {
    GameObject& o = Element(name, position, size, parent);
    o.AddComponent<Image>();
    Button& b = o.AddComponent<Button>();
    if (clicks) b.onClick.Subscribe([clicks] { ++*clicks; });
    return b;
  }

  /// Reference units (canvas origin bottom-left) to screen pixels.
  Vector2 Px(Vector2 reference) const { return reference * Canvas::ScaleFactor(); }
  /// The screen centre of an element.
  static Vector2 CentreOf(GameObject& o) {
    Rect r = o.GetComponent<RectTransform>()->screenRect();
    return {(r.xMin + r.xMax) * 0.5f, (r.yMin + r.yMax) * 0.5f};
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(Frame);
  }
  void Down(Vector2 p, int finger = 0) {
    Input::FeedDown(finger, p);
    Step();
  }
  void Move(Vector2 p, int finger = 0) {
    Input::FeedMove(finger, p);
    Step();
  }
  void Up(int finger = 0) {
    Input::FeedUp(finger);
    Step();
  }
  void Tap(Vector2 p) {
    Down(p);
    Up();
  }

  std::unique_ptr<Engine> engine;
  GameObject& canvas;
};

/// The draw item of an object's graphic, or null when it is not drawn.
inline const UiDrawItem* FindItem(const UiDrawList& list, const GameObject& o) {
  for (auto& item : list.items)
    if (item.object == &o) return &item;
  return nullptr;
}

/*
 * Builds the full game scene with a fixed seed and drives its interface by element path. Tap
 * resolves a path with Find, takes the element's screen centre and feeds a touch there, stepping
 * the engine so the scene sees it.
 */
#include "ui/AuthoredInterface.h"

#include <stdexcept>

#include "scene/GameScene.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/InterfaceManager.h"

AuthoredInterface::AuthoredInterface(int w, int h)
    : engine(std::make_unique<Engine>(EngineConfig{.screenWidth = w, .screenHeight = h})) {
  SceneOptions options;
  options.openPreferences = false;
  options.seed = 7;
  BuildGameScene(*engine, options);
  // The canvas is found as the main menu's parent, which is why the scene must be built first.
  canvas = InterfaceManager::MainMenu() ? InterfaceManager::MainMenu()->gameObject().parent() : nullptr;
  if (!canvas) throw std::runtime_error("the scene has no interface");
}

AuthoredInterface::~AuthoredInterface() { engine.reset(); }

void AuthoredInterface::Frames(int n, double dt) {
  for (int i = 0; i < n; ++i) engine->Step(dt);
}

// Walks one name per level, "Spawn Menu/Card" going from canvas to menu to card; among children of
// the same name the last one wins.
GameObject& AuthoredInterface::Find(const std::string& path) const {
  GameObject* at = canvas;
  std::size_t start = 0;
  while (at && start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    GameObject* next = nullptr;
    for (GameObject* child : at->children())
      if (child->name() == name) next = child;
    at = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (!at) throw std::runtime_error("no element " + path);
  return *at;
}

Vector2 AuthoredInterface::CentreOf(const GameObject& o) {
  Rect r = o.GetComponent<RectTransform>()->screenRect();
  return {(r.xMin + r.xMax) * 0.5f, (r.yMin + r.yMax) * 0.5f};
}

void AuthoredInterface::Tap(const std::string& path) {
  Input::FeedDown(0, CentreOf(Find(path)));
  // Press and release fall in separate frames.
  Frames(1);
  Input::FeedUp(0);
  Frames(1);
}

#pragma once
// The authored game scene on the headless backend, with helpers to reach the interface's
// elements by path and to touch them through the real input path.
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/InterfaceToolkit.h"

/// A page the main menu opens, and the button that opens it.
struct MenuPage {
  const char* button;
  const char* page;
};

/// The pages the main menu opens.
inline constexpr MenuPage kMenuPages[] = {{"Main Menu/Settings Button", "Settings"},
                                          {"Main Menu/Customization Button", "Customization"},
                                          {"Main Menu/Leaderboards Button", "Leaderboards"}};

class AuthoredInterface {
 public:
  /// Builds the scene on a screen of w × h pixels; preferences are whatever store is open
  /// (the in-memory one unless a test opened a file). Runs no frame.
  explicit AuthoredInterface(int w = 1080, int h = 1920);
  ~AuthoredInterface();

  void Frames(int n, double dt = 1.0 / 60);
  /// The element at a path of names below the canvas ("Spawn Menu/Card/Restart Button").
  GameObject& Find(const std::string& path) const;
  template <typename T>
  T& Get(const std::string& path) const {
    T* c = Find(path).GetComponent<T>();
    if (!c) throw std::runtime_error("no such component on " + path);
    return *c;
  }
  /// A finger's tap on the centre of the element: down, a frame, up, a frame.
  void Tap(const std::string& path);
  static Vector2 CentreOf(const GameObject& o);

  std::unique_ptr<Engine> engine;
  GameObject* canvas = nullptr;
};

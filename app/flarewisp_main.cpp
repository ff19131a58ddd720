// flarewisp: the desktop game.
#include "engine/sdl/DesktopRunner.h"
#include "scene/GameScene.h"

int main(int argc, char** argv) {
  return RunDesktop(argc, argv, [](Engine& engine) { BuildGameScene(engine); });
}

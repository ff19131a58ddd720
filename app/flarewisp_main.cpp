// flarewisp: the desktop game.
#include "engine/sdl/DesktopRunner.h"
#include "engine/sdl/SampleScene.h"

int main(int argc, char** argv) { return RunDesktop(argc, argv, BuildSampleScene); }

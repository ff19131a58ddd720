// flarewisp-sim: the game on the headless backend, for replays, traces, the bot and benchmarks.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/sim/SimOptions.h"
#include "app/sim/SimRunner.h"
#include "core/Version.h"
#ifndef __EMSCRIPTEN__
#include "engine/picture/PngJpegPictures.h"
#endif

int main(int argc, char** argv) {
  const char* program = argc > 0 ? argv[0] : "flarewisp-sim";
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("flarewisp-sim %s\n", FLAREWISP_VERSION);
      return 0;
    }
  SimOptions options;
  std::string error;
  if (!ParseSimOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "flarewisp-sim: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(SimUsage(program).c_str(), stdout);
    return 0;
  }
  // The simulator's one backend besides the headless one: pictures (the screenshots' module
  // writes through it too). It has no network: a request fails at once.
#ifndef __EMSCRIPTEN__  // under node (the replay check) no picture is ever decoded
  UsePngJpegPictures();
#endif
  return RunSimulation(options);
}

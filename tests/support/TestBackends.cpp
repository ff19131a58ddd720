// The tests' backends, set before any test runs: SDL for the system (as the desktop), libpng and
// libjpeg for pictures, curl for the network (tests talk to real servers on loopback).
#include "engine/net/CurlNetwork.h"
#include "engine/picture/PngJpegPictures.h"
#include "engine/sdl/SdlHostSystem.h"

namespace {
const bool g_backends = [] {
  SdlHostSystem::Use();
  UsePngJpegPictures();
  NetworkBackend::SetFactory([] { return MakeCurlNetwork(); });
  return true;
}();
}  // namespace

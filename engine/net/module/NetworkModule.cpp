// flarewisp-network.so: the curl backend as a module the desktop loads on its first request.
// It needs nothing from the program but what its entry point is given.
#include "engine/net/CurlNetwork.h"

extern "C" __attribute__((visibility("default"))) NetworkBackend* flarewisp_network_entry(
    std::string (*trustedAuthorities)()) {
  return MakeCurlNetwork(trustedAuthorities).release();
}

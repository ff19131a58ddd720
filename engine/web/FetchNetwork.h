#pragma once
// The browser's network backend: each request is the browser's own fetch (emscripten), so TLS,
// redirects and certificate authorities are the browser's. The engine still looks at them at
// one point of the frame (step 6), as it polls curl on the desktop.
#include <memory>

#include "engine/services/NetworkBackend.h"

std::unique_ptr<NetworkBackend> MakeFetchNetwork();

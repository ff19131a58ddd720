#include "engine/web/WebStorage.h"

#include <emscripten.h>

#include "platform/Preferences.h"

// clang-format off
EM_JS(void, flarewisp_flush_storage, (), { if (Module.flarewispFlush) Module.flarewispFlush(); });
// clang-format on

namespace WebStorage {

void Flush() { flarewisp_flush_storage(); }

void FlushAfterPreferenceWrites() {
  Preferences::SetWriteObserver([](const std::string&, const std::string&) { Flush(); });
}

}  // namespace WebStorage

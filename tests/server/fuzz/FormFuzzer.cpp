// libFuzzer entry: the form decoder and every field rule must accept or reject any bytes
// without crashing. Build with clang; run e.g. `flarewisp-server-fuzz-form -max_total_time=60`.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/FormFields.h"
#include "server/InputRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (const auto form = flarewisp::server::FormFields::Parse(input, error)) {
    for (const char* name : {"userID", "userName", "bestScore", "gamesPlayed", "count"}) {
      if (const auto value = form->Get(name)) {
        flarewisp::server::IsValidUserID(*value);
        flarewisp::server::IsValidUserName(*value);
        flarewisp::server::ParseBestScore(*value);
        flarewisp::server::ParseCount(*value, 100);
      }
    }
  }
  flarewisp::server::ParseBestScore(input);
  flarewisp::server::IsValidUtf8(input);
  return 0;
}

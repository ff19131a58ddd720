// libFuzzer entry: any bytes, in any pieces, as a connection's stream of requests. The reader
// must refuse or accept them without crashing, leaking or holding more than the connection's
// buffer, and every request it accepts is then read the way the service reads it (query and
// form body). Build with clang; tools/test-fuzz.sh runs it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/FormFields.h"
#include "server/HttpRequest.h"
#include "server/InputRules.h"
#include "server/RequestReader.h"

namespace {

using flarewisp::server::FormFields;
using flarewisp::server::HttpRequest;
using flarewisp::server::RequestReader;

constexpr std::size_t kHeadLimit = 8 * 1024;
constexpr std::size_t kBodyLimit = 16 * 1024;
constexpr std::size_t kBufferLimit = kHeadLimit + kBodyLimit + 1024;

void ReadAsTheServiceDoes(const HttpRequest& request, std::string_view body) {
  (void)request.Param("count");
  std::string error;
  if (const auto form = FormFields::Parse(body, error)) {
    for (const char* name : {"userID", "userName", "bestScore", "gamesPlayed", "count", "accessToken"}) {
      if (const auto value = form->Get(name)) {
        flarewisp::server::IsValidUserID(*value);
        flarewisp::server::IsValidUserName(*value);
        flarewisp::server::ParseBestScore(*value);
        flarewisp::server::ParseCount(*value, 100);
      }
    }
  } else if (error.empty()) {
    std::abort();  // a refused form always says why
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sets how the stream arrives: in pieces of 1 to 256 bytes.
  const std::size_t piece = std::size_t{data[0]} + 1;
  std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string buffered;
  for (int requests = 0; requests < 64; ++requests) {
    RequestReader reader(kHeadLimit);
    HttpRequest request;
    for (;;) {
      buffered.erase(0, reader.Feed(buffered));
      if (reader.Current() == RequestReader::Step::HeadReady) {
        reader.Head(request);
        if (request.method.empty()) std::abort();
        flarewisp::server::IsValidHostValue(request.path);
        reader.ReadBody(kBodyLimit);
        continue;
      }
      if (reader.Current() != RequestReader::Step::NeedMore) break;
      if (buffered.size() >= kBufferLimit) {
        reader.Overflow();
        break;
      }
      if (stream.empty()) return 0;
      const std::size_t take = std::min({piece, stream.size(), kBufferLimit - buffered.size()});
      buffered.append(stream.substr(0, take));
      stream.remove_prefix(take);
    }
    if (reader.Current() == RequestReader::Step::Refused) {
      if (reader.Status() < 400 || reader.Status() > 599 || reader.Reason().empty()) std::abort();
      HttpRequest partial;
      reader.PartialHead(buffered, partial);
      return 0;  // the connection closes here
    }
    const std::string body = reader.TakeBody();
    if (body.size() > kBodyLimit) std::abort();
    ReadAsTheServiceDoes(request, body);
    if (!reader.KeepAlive()) return 0;
  }
  return 0;
}

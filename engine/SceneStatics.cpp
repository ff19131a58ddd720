#include <vector>

#include "platform/SceneStatic.h"

namespace {
struct Entry {
  void* self;
  SceneStatics::ResetFn reset;
};
// Made on first use: SceneStatics are static objects of many files, made in no set order.
std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;
  return entries;
}
}  // namespace

void SceneStatics::Enrol(void* self, ResetFn reset) { Entries().push_back({self, reset}); }

void SceneStatics::ResetAll() {
  for (const Entry& e : Entries()) e.reset(e.self);
}

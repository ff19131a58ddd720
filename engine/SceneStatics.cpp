#include <atomic>

#include "engine/Engine.h"
#include "platform/SceneStatic.h"

namespace SceneStatics {

void Table::Clear() {
  // A destructor may reach a value not made yet: that one is made and destroyed in turn.
  while (!_made.empty()) {
    const std::size_t key = _made.back();
    _made.pop_back();
    Value v = std::exchange(_values[key], Value{});
    v.destroy(v.value);
  }
}

void* Table::Add(std::size_t key, void* value, void (*destroy)(void*)) {
  if (key >= _values.size()) _values.resize(key + 1);
  _values[key] = {value, destroy};
  _made.push_back(key);
  return value;
}

std::size_t NewKey() {
  static std::atomic<std::size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

constinit thread_local Table* t_sceneTable = nullptr;

Table& ThreadTable() {
  thread_local Table table;
  return table;
}

}  // namespace SceneStatics

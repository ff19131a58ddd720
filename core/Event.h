#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

/// Identifies one subscription, so that it can be removed again.
using SubscriptionId = std::uint64_t;

/// An ordered list of subscribers raised synchronously.
/// Subscribing appends, unsubscribing removes; raising with no subscriber does nothing.
/// A subscriber may unsubscribe itself or others while the event is being raised: removed
/// entries are skipped and compacted once the outermost raise has finished.
/// Subscribers belong to the event they subscribed to: a copy starts with none, and assigning
/// leaves the target with none (so copying a component never wires the copy to the original's
/// listeners, and resetting a state record clears its events).
template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  /// Subscribers belong to the original's owners: a copy has none.
  Event(const Event&) {}
  Event& operator=(const Event& other) {
    if (this != &other) Clear();
    return *this;
  }

  SubscriptionId Subscribe(Handler handler) {
    SubscriptionId id = ++_nextId;
    if (!handler) return id;  // an empty handler would only be skipped
    _entries.push_back({id, std::make_shared<Handler>(std::move(handler))});
    return id;
  }
  /// Removes the subscription; unknown ids are ignored.
  void Unsubscribe(SubscriptionId id) {
    for (auto& e : _entries) {
      if (e.id == id && e.handler) {
        e.handler.reset();
        _dirty = true;
      }
    }
    if (_raising == 0) Compact();
  }
  void Raise(Args... args) {
    ++_raising;
    // New subscribers added during the raise are not called until the next one.
    const std::size_t count = _entries.size();
    for (std::size_t i = 0; i < count && i < _entries.size(); ++i) {
      if (_entries[i].handler) {
        // Shares the handler (no copy, no allocation): the entry may be cleared or the list
        // moved while it runs.
        std::shared_ptr<Handler> h = _entries[i].handler;
        (*h)(args...);
      }
    }
    if (--_raising == 0) Compact();
  }
  std::size_t SubscriberCount() const {
    std::size_t n = 0;
    for (auto& e : _entries) n += e.handler ? 1 : 0;
    return n;
  }
  bool HasSubscribers() const { return SubscriberCount() > 0; }
  void Clear() {
    for (auto& e : _entries) e.handler.reset();
    _dirty = true;
    if (_raising == 0) Compact();
  }

 private:
  struct Entry {
    SubscriptionId id;
    std::shared_ptr<Handler> handler;
  };
  void Compact() {
    if (!_dirty) return;
    std::erase_if(_entries, [](const Entry& e) { return !e.handler; });
    _dirty = false;
  }
  std::vector<Entry> _entries;
  SubscriptionId _nextId = 0;
  int _raising = 0;
  bool _dirty = false;
};

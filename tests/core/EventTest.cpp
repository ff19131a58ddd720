// Events: ordered subscribers, safe changes while raising.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Event.h"

namespace {

TEST(EventTest, RaisingWithNoSubscriberDoesNothing) {
  Event<int> e;
  e.Raise(3);
  EXPECT_FALSE(e.HasSubscribers());
  e.Unsubscribe(42);  // unknown ids are ignored
  e.Subscribe(nullptr);
  e.Raise(4);  // an empty handler is never called
  EXPECT_FALSE(e.HasSubscribers());
}

TEST(EventTest, SubscribersRunInSubscriptionOrderWithTheArguments) {
  Event<int, const std::string&> e;
  std::vector<std::string> log;
  e.Subscribe([&](int n, const std::string& s) { log.push_back("a" + std::to_string(n) + s); });
  SubscriptionId b = e.Subscribe([&](int n, const std::string& s) { log.push_back("b" + std::to_string(n) + s); });
  e.Subscribe([&](int n, const std::string& s) { log.push_back("c" + std::to_string(n) + s); });
  e.Raise(1, "x");
  EXPECT_EQ(log, (std::vector<std::string>{"a1x", "b1x", "c1x"}));
  e.Unsubscribe(b);
  log.clear();
  e.Raise(2, "y");
  EXPECT_EQ(log, (std::vector<std::string>{"a2y", "c2y"}));
  EXPECT_EQ(e.SubscriberCount(), 2u);
}

TEST(EventTest, TheSameHandlerMaySubscribeTwice) {
  Event<> e;
  int calls = 0;
  auto h = [&] { ++calls; };
  SubscriptionId first = e.Subscribe(h);
  e.Subscribe(h);
  e.Raise();
  EXPECT_EQ(calls, 2);
  e.Unsubscribe(first);
  e.Raise();
  EXPECT_EQ(calls, 3) << "unsubscribing removes one subscription only";
}

struct RemoveCase {
  const char* name;
  int remover;                  // which subscriber removes
  std::vector<int> removed;     // which ones it removes
  std::vector<int> firstRaise;  // who runs in the raise that removes
};

class EventRemoveWhileRaising : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(EventRemoveWhileRaising, RemovedSubscribersAreSkippedAndGone) {
  const RemoveCase& c = GetParam();
  Event<> e;
  std::vector<SubscriptionId> ids(4);
  std::vector<int> ran;
  for (int i = 0; i < 4; ++i) {
    // A fat capture, so the handler is a heap object that unsubscribing would free.
    std::string padding(64, 'p');
    ids[i] = e.Subscribe([&, i, padding] {
      ran.push_back(i);
      if (i == c.remover)
        for (int r : c.removed) e.Unsubscribe(ids[r]);
      EXPECT_EQ(padding.size(), 64u);  // still alive after removing itself
    });
  }
  e.Raise();
  EXPECT_EQ(ran, c.firstRaise);
  ran.clear();
  e.Raise();
  std::vector<int> rest;
  for (int i = 0; i < 4; ++i)
    if (std::find(c.removed.begin(), c.removed.end(), i) == c.removed.end()) rest.push_back(i);
  EXPECT_EQ(ran, rest);
}

INSTANTIATE_TEST_SUITE_P(Cases, EventRemoveWhileRaising,
                         ::testing::Values(RemoveCase{"Itself", 1, {1}, {0, 1, 2, 3}},
                                           RemoveCase{"ALaterOne", 1, {2}, {0, 1, 3}},
                                           RemoveCase{"AnEarlierOne", 2, {0}, {0, 1, 2, 3}},
                                           RemoveCase{"Everyone", 0, {0, 1, 2, 3}, {0}},
                                           RemoveCase{"TheLastFromTheLast", 3, {3}, {0, 1, 2, 3}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EventTest, SubscribingWhileRaisingWaitsForTheNextRaise) {
  Event<> e;
  std::vector<std::string> log;
  bool added = false;
  e.Subscribe([&] {
    log.push_back("first");
    if (!added) {
      added = true;
      // Enough new subscribers to move the list while this handler is running.
      for (int i = 0; i < 32; ++i) e.Subscribe([&] { log.push_back("new"); });
    }
  });
  e.Raise();
  EXPECT_EQ(log, std::vector<std::string>{"first"});
  log.clear();
  e.Raise();
  EXPECT_EQ(log.size(), 33u);
}

TEST(EventTest, ClearWhileRaisingStopsTheRest) {
  Event<> e;
  int after = 0;
  e.Subscribe([&] { e.Clear(); });
  e.Subscribe([&] { ++after; });
  e.Raise();
  EXPECT_EQ(after, 0);
  EXPECT_FALSE(e.HasSubscribers());
}

TEST(EventTest, NestedRaiseSeesTheSameOrder) {
  Event<int> e;
  std::vector<std::string> log;
  e.Subscribe([&](int depth) {
    log.push_back("a" + std::to_string(depth));
    if (depth == 0) e.Raise(1);
  });
  SubscriptionId b = e.Subscribe([&](int depth) { log.push_back("b" + std::to_string(depth)); });
  e.Subscribe([&](int depth) {
    log.push_back("c" + std::to_string(depth));
    if (depth == 1) e.Unsubscribe(b);
  });
  e.Raise(0);
  EXPECT_EQ(log, (std::vector<std::string>{"a0", "a1", "b1", "c1", "c0"}));
  EXPECT_EQ(e.SubscriberCount(), 2u);
}

TEST(EventTest, SubscribersStayWithTheEventTheySubscribedTo) {
  Event<int> original;
  int calls = 0;
  original.Subscribe([&](int) { ++calls; });

  Event<int> copy(original);
  EXPECT_FALSE(copy.HasSubscribers()) << "a copy starts with none";
  copy.Raise(1);
  EXPECT_EQ(calls, 0);

  Event<int> target;
  int targetCalls = 0;
  target.Subscribe([&](int) { ++targetCalls; });
  target = original;
  EXPECT_FALSE(target.HasSubscribers()) << "assigning leaves the target with none, its own dropped too";
  target.Raise(2);
  EXPECT_EQ(targetCalls + calls, 0);

  original.Raise(3);
  EXPECT_EQ(calls, 1) << "the original keeps its own";
}

}  // namespace

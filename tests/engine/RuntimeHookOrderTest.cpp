// The life of a component: which hooks run, in what order, for whom.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace {

// One log shared by every component in these tests. The order of its entries is what gets checked,
// so tests clear it between phases to look at a single stretch.
std::vector<std::string> g_log;

// Writes "tag.Hook" to the log for each hook it receives, so several probes in a scene can be told
// apart.
struct Probe : ComponentOf<Probe> {
  std::string tag;
  explicit Probe(std::string t) : tag(std::move(t)) {}
  void OnCreated() override { Log("Created"); }
  void OnEnabled() override { Log("Enabled"); }
  void OnFirstFrame() override { Log("FirstFrame"); }
  void OnFrame() override { Log("Frame"); }
  void OnPhysicsStep() override { Log("Step"); }
  void Log(const char* hook) { g_log.push_back(tag + "." + hook); }
};

/// Index of the first log entry equal to s, or -1.
long IndexOf(const std::string& s) {
  auto it = std::find(g_log.begin(), g_log.end(), s);
  return it == g_log.end() ? -1 : it - g_log.begin();
}
long CountOf(const std::string& s) { return std::count(g_log.begin(), g_log.end(), s); }
bool AnyStartsWith(const std::string& prefix) {
  // Searching backwards from position 0 can match at the very start alone, which makes this a
  // prefix test.
  return std::any_of(g_log.begin(), g_log.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}

// Gives each test its own engine and an empty log. The log is a global, so it would otherwise
// carry entries from one test to the next.
class RuntimeHookOrder : public ::testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
  void TearDown() override { g_log.clear(); }
  Engine engine;
  // Bound from the engine, so it has to be declared after it: members are initialised in
  // declaration order.
  Scene& scene = engine.scene();
};

// Between BeginLoading and FinishLoading components are attached silently. FinishLoading then runs
// OnCreated and OnEnabled for them, and OnFirstFrame waits for the next Step, followed by the
// physics step and the frame hook.
TEST_F(RuntimeHookOrder, LoadedSceneRunsEveryCreatedBeforeAnyFirstFrame) {
  scene.BeginLoading();
  GameObject& a = scene.CreateObject("a");
  GameObject& b = scene.CreateObject("b", &a);
  GameObject& c = scene.CreateObject("c");
  a.AddComponent<Probe>("a");
  b.AddComponent<Probe>("b");
  c.AddComponent<Probe>("c1");
  c.AddComponent<Probe>("c2");
  EXPECT_TRUE(g_log.empty()) << "no hook runs while the scene is being built";
  scene.FinishLoading();
  for (const char* t : {"a", "b", "c1", "c2"}) {
    std::string tag = t;
    EXPECT_EQ(CountOf(tag + ".Created"), 1) << tag;
    EXPECT_LT(IndexOf(tag + ".Created"), IndexOf(tag + ".Enabled")) << tag;
    EXPECT_EQ(IndexOf(tag + ".FirstFrame"), -1) << tag;
  }
  // The frame is exactly one fixed step long, so each probe gets a Step entry as well as a Frame
  // entry.
  engine.Step(0.02);
  // Starting from the log's size lets std::min find the earliest entry. If no OnFirstFrame had
  // run, the comparison below would still pass; the count check in the next loop covers that case.
  long lastCreated = -1, firstFirstFrame = static_cast<long>(g_log.size());
  for (long i = 0; i < static_cast<long>(g_log.size()); ++i) {
    const std::string& e = g_log[i];
    if (e.ends_with(".Created")) lastCreated = i;
    if (e.ends_with(".FirstFrame")) firstFirstFrame = std::min(firstFirstFrame, i);
  }
  EXPECT_LT(lastCreated, firstFirstFrame);
  for (const char* t : {"a", "b", "c1", "c2"}) {
    std::string tag = t;
    ASSERT_EQ(CountOf(tag + ".FirstFrame"), 1) << tag;
    EXPECT_LT(IndexOf(tag + ".FirstFrame"), IndexOf(tag + ".Step")) << tag;
    EXPECT_LT(IndexOf(tag + ".Step"), IndexOf(tag + ".Frame")) << tag;
  }
  engine.Step(0.02);
  EXPECT_EQ(CountOf("a.FirstFrame"), 1) << "OnFirstFrame runs once";
  EXPECT_EQ(CountOf("a.Frame"), 2);
}

// Objects built inside an OnCreated during FinishLoading get their own hooks at once, nested in
// the builder's turn. That is why "made" is created before "late", although "late" was attached
// earlier.
TEST_F(RuntimeHookOrder, CreatedRunsForTheWholeSceneBeforeFrames) {
  // An OnCreated that builds more objects: they are created at once, still before any frame.
  struct Builder : ComponentOf<Builder> {
    void OnCreated() override {
      g_log.push_back("builder.Created");
      GameObject::Create("made").AddComponent<Probe>("made");
    }
  };
  scene.BeginLoading();
  scene.CreateObject("builder").AddComponent<Builder>();
  scene.CreateObject("late").AddComponent<Probe>("late");
  scene.FinishLoading();
  EXPECT_EQ(g_log, (std::vector<std::string>{"builder.Created", "made.Created", "made.Enabled", "late.Created",
                                             "late.Enabled"}));
  g_log.clear();
  // 0.01 s is less than one fixed step, so no Step entries mix with the frame hooks.
  engine.Step(0.01);
  // Registration order: "late" was attached while loading, "made" only once creation ran.
  EXPECT_EQ(g_log, (std::vector<std::string>{"late.FirstFrame", "made.FirstFrame", "late.Frame", "made.Frame"}));
}

// Hiding an object, directly or through its parent, holds back OnEnabled, OnFirstFrame and the
// frame hooks. OnCreated is left out of the checks here, since a component on a hidden object is
// still created.
TEST_F(RuntimeHookOrder, InactiveObjectsGetNoFrameHooksUntilActivated) {
  scene.BeginLoading();
  GameObject& hidden = scene.CreateObject("hidden");
  GameObject& parent = scene.CreateObject("parent");
  GameObject& child = scene.CreateObject("child", &parent);
  hidden.AddComponent<Probe>("hidden");
  child.AddComponent<Probe>("child");
  hidden.SetActive(false);
  parent.SetActive(false);
  scene.FinishLoading();
  for (int i = 0; i < 3; ++i) engine.Step(0.02);
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_FALSE(AnyStartsWith("hidden.Enabled") || AnyStartsWith("hidden.FirstFrame") || AnyStartsWith("hidden.Frame") ||
               AnyStartsWith("hidden.Step"));
  EXPECT_FALSE(AnyStartsWith("child.Enabled") || AnyStartsWith("child.FirstFrame") || AnyStartsWith("child.Frame") ||
               AnyStartsWith("child.Step"));

  g_log.clear();
  // The child's own flag was true all along; turning its parent on is enough to enable its
  // components.
  parent.SetActive(true);
  EXPECT_EQ(g_log, std::vector<std::string>{"child.Enabled"}) << "OnEnabled runs inside SetActive";
  engine.Step(0.02);
  EXPECT_EQ(g_log, (std::vector<std::string>{"child.Enabled", "child.FirstFrame", "child.Step", "child.Frame"}));

  g_log.clear();
  parent.SetActive(false);
  engine.Step(0.02);
  EXPECT_TRUE(g_log.empty());
  parent.SetActive(true);
  engine.Step(0.02);
  EXPECT_EQ(g_log, (std::vector<std::string>{"child.Enabled", "child.Step", "child.Frame"}))
      << "every re-activation calls OnEnabled; OnFirstFrame does not repeat";
}

// OnEnabled follows a change in the effective state, not a call to SetActive. Setting a flag to
// the value it has, or showing a parent whose child is hidden by its own flag, changes nothing for
// the child's components.
TEST_F(RuntimeHookOrder, ActivationOfAnActiveObjectOrUnchangedFlagCallsNothing) {
  GameObject& o = scene.CreateObject("o");
  o.AddComponent<Probe>("o");
  g_log.clear();
  o.SetActive(true);
  EXPECT_TRUE(g_log.empty());
  GameObject& parent = scene.CreateObject("p");
  parent.SetActive(false);
  GameObject& child = scene.CreateObject("c", &parent);
  child.AddComponent<Probe>("c");
  EXPECT_EQ(g_log, std::vector<std::string>{"c.Created"}) << "a component of a hidden object is created, not enabled";
  g_log.clear();
  child.SetActive(false);
  parent.SetActive(true);
  EXPECT_TRUE(g_log.empty()) << "the child's own flag still hides it";
  child.SetActive(true);
  EXPECT_EQ(g_log, std::vector<std::string>{"c.Enabled"});
}

// SetEnabled acts on one component as SetActive does on an object: OnEnabled runs inside the call,
// with no frame needed.
TEST_F(RuntimeHookOrder, DisabledComponentGetsNoHooksAndEnablingCallsOnEnabled) {
  GameObject& o = scene.CreateObject("o");
  Probe& p = o.AddComponent<Probe>("p");
  engine.Step(0.02);
  g_log.clear();
  p.SetEnabled(false);
  engine.Step(0.02);
  EXPECT_TRUE(g_log.empty());
  p.SetEnabled(true);
  EXPECT_EQ(g_log, std::vector<std::string>{"p.Enabled"});
}

// Adds a Probe once, in a chosen frame, from either the frame hook or the physics hook, on a new
// object or on its own. The "spawn" and "spawned" entries bracket the call, so anything logged
// between them ran inside AddComponent.
struct Spawner : ComponentOf<Spawner> {
  enum class When { Frame, Step } when = When::Frame;
  int atFrame = 2;
  bool addToSelf = false;
  void Spawn() {
    // A frame can hold several physics steps, so the frame number alone would not keep this to one
    // spawn.
    if (static_cast<int>(Time::frameCount()) != atFrame || done) return;
    done = true;
    g_log.push_back("spawn");
    if (addToSelf)
      gameObject().AddComponent<Probe>("new");
    else
      GameObject::Create("new").AddComponent<Probe>("new");
    g_log.push_back("spawned");
  }
  void OnFrame() override {
    if (when == When::Frame) Spawn();
  }
  void OnPhysicsStep() override {
    if (when == When::Step) Spawn();
  }
  bool done = false;
};

struct SpawnCase {
  const char* name;
  Spawner::When when;
  bool addToSelf;
};

// The fixture already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class RuntimeSpawn : public RuntimeHookOrder, public ::testing::WithParamInterface<SpawnCase> {};

// Wherever it is spawned, the new component gets OnCreated and OnEnabled immediately and nothing
// else in frame 2. Even one made during the physics step, before the frame hooks have run, waits
// for frame 3.
TEST_P(RuntimeSpawn, MadeAtRunTimeGetsCreatedAtOnceAndFirstFrameInTheNextFrame) {
  Spawner& s = scene.CreateObject("spawner").AddComponent<Spawner>();
  s.when = GetParam().when;
  s.addToSelf = GetParam().addToSelf;
  engine.Step(0.02);
  engine.Step(0.02);  // frame 2 spawns
  EXPECT_EQ(g_log, (std::vector<std::string>{"spawn", "new.Created", "new.Enabled", "spawned"}));
  g_log.clear();
  engine.Step(0.02);
  EXPECT_EQ(g_log, (std::vector<std::string>{"new.FirstFrame", "new.Step", "new.Frame"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, RuntimeSpawn,
                         ::testing::Values(SpawnCase{"ObjectInFrame", Spawner::When::Frame, false},
                                           SpawnCase{"ObjectInStep", Spawner::When::Step, false},
                                           SpawnCase{"ComponentInFrame", Spawner::When::Frame, true},
                                           SpawnCase{"ComponentInStep", Spawner::When::Step, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Removal takes effect for hooks at once, but the object is destroyed later, so the rest of the
// running hook may still use it. Two frames are run to show that the remover's hook does not
// repeat and its neighbour's runs both times.
TEST_F(RuntimeHookOrder, ComponentRemovedInsideItsHookGetsNoMoreHooks) {
  struct SelfRemover : ComponentOf<SelfRemover> {
    int frames = 0;
    void OnFrame() override {
      ++frames;
      g_log.push_back("remover.Frame");
      gameObject().RemoveComponent(*this);
      g_log.push_back("after");  // still alive until the end of the frame
    }
  };
  GameObject& o = scene.CreateObject("o");
  o.AddComponent<SelfRemover>();
  o.AddComponent<Probe>("next");
  engine.Step(0.02);
  engine.Step(0.02);
  EXPECT_EQ(CountOf("remover.Frame"), 1);
  EXPECT_EQ(CountOf("after"), 1);
  EXPECT_EQ(CountOf("next.Frame"), 2) << "removing one component does not skip its neighbour";
  EXPECT_EQ(o.GetComponent<SelfRemover>(), nullptr);
}

// Fixes the order inside a frame: physics step, then frame hook, then resumed routines.
TEST_F(RuntimeHookOrder, PhaseOrderWithinOneFrame) {
  struct Phases : ComponentOf<Phases> {
    void OnPhysicsStep() override { g_log.push_back("step"); }
    void OnFrame() override {
      g_log.push_back("frame");
      // Started in the first frame alone, so the second frame's log holds exactly one resumption.
      if (Time::frameCount() == 1) StartRoutine(Wait());
    }
    Routine Wait() {
      co_await NextFrame{};
      g_log.push_back("routine");
    }
  };
  scene.CreateObject("o").AddComponent<Phases>();
  engine.Step(0.02);
  g_log.clear();
  engine.Step(0.02);
  EXPECT_EQ(g_log, (std::vector<std::string>{"step", "frame", "routine"}));
}

}  // namespace

// One frame of the runtime: an idle scene, routine resumptions, and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "CountingAllocator.h"
#include "core/Event.h"
#include "engine/Engine.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/Input.h"

namespace {

constexpr double kFrame = 1.0 / 60;

struct Idler : ComponentOf<Idler> {
  float phase = 0;
  int steps = 0;
  void OnFrame() override { phase += Time::deltaTime(); }
  void OnPhysicsStep() override { ++steps; }
};

/// 200 objects, each with an Idler and a unit sprite, spread over twice the camera's height.
void BuildIdleScene(Engine& engine, int objects) {
  Scene& scene = engine.scene();
  scene.BeginLoading();
  scene.CreateObject("camera").AddComponent<Camera>();
  for (int i = 0; i < objects; ++i) {
    GameObject& o = scene.CreateObject("o");
    o.transform().SetPosition({static_cast<float>(i % 5) - 2, static_cast<float>(i) * 0.1f - 10, 0});
    o.AddComponent<Idler>();
    o.AddComponent<SpriteRenderer>();
  }
  scene.FinishLoading();
}

void BM_IdleSceneFrame(benchmark::State& state) {
  Engine engine;
  BuildIdleScene(engine, static_cast<int>(state.range(0)));
  for (int i = 0; i < 10; ++i) engine.Step(kFrame);
  for (auto _ : state) engine.Step(kFrame);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IdleSceneFrame)->Arg(200);

struct RoutineHost : ComponentOf<RoutineHost> {
  Routine Loop() {
    for (;;) co_await NextFrame{};
  }
};

void BM_RoutineResumptions(benchmark::State& state) {
  Engine engine;
  RoutineHost& host = engine.scene().CreateObject("host").AddComponent<RoutineHost>();
  for (int i = 0; i < state.range(0); ++i) host.StartRoutine(host.Loop());
  engine.Step(kFrame);
  for (auto _ : state) engine.Step(kFrame);  // each frame resumes every routine once
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RoutineResumptions)->Arg(10000);

// A busier steady state than the idle scene: routines with every kind of wait, a trail, a
// looping timed wait, an event raised every frame and a finger held on the screen.
struct Busy : ComponentOf<Busy> {
  Event<int, float> tick;
  int heard = 0;
  void OnCreated() override {
    // A capture bigger than std::function's inline buffer.
    int* counter = &heard;
    double a = 1, b = 2, c = 3;
    tick.Subscribe([counter, a, b, c](int n, float) { *counter += n + static_cast<int>(a + b + c); });
  }
  void OnFirstFrame() override {
    StartRoutine(Frames());
    StartRoutine(Seconds());
    StartRoutine(RealSeconds());
  }
  void OnFrame() override {
    tick.Raise(1, Time::deltaTime());
    transform().SetPosition({0, static_cast<float>(Time::time()), 0});
  }
  Routine Frames() {
    for (;;) co_await NextFrame{};
  }
  Routine Seconds() {
    for (;;) co_await WaitSeconds{0.05};
  }
  Routine RealSeconds() {
    for (;;) co_await WaitRealSeconds{0.1};
  }
};

TimedTask Ticker() {
  for (;;) co_await Delay{30};
}

struct AllocationFigures {
  double idle = 0, busy = 0;
};

double AllocationsPerFrame(Engine& engine, int frames, bool touch) {
  for (int i = 0; i < 120; ++i) engine.Step(kFrame);  // warm up: capacities settle
  std::uint64_t before = HeapAllocationCount();
  TraceHeapAllocations(std::getenv("FLAREWISP_TRACE_ALLOCATIONS") != nullptr);
  for (int i = 0; i < frames; ++i) {
    if (touch) Input::FeedMove(0, {100, static_cast<float>(i % 50)});
    engine.Step(kFrame);
  }
  TraceHeapAllocations(false);
  return static_cast<double>(HeapAllocationCount() - before) / frames;
}

void BM_SteadyStateAllocations(benchmark::State& state) {
  double perFrame = 0;
  for (auto _ : state) {
    Engine engine;
    BuildIdleScene(engine, 200);
    GameObject& busy = engine.scene().CreateObject("busy");
    busy.AddComponent<Busy>();
    busy.AddComponent<TrailRenderer>();
    Ticker();
    Input::FeedDown(0, {100, 100});
    perFrame = AllocationsPerFrame(engine, 1000, true);
  }
  state.counters["allocs_per_frame"] = perFrame;
  if (perFrame != 0) {
    std::fprintf(stderr, "steady-state frames allocate %.3f times each (FLAREWISP_TRACE_ALLOCATIONS=1 shows where)\n",
                 perFrame);
    state.SkipWithError("the steady-state frame allocates");
  }
}
BENCHMARK(BM_SteadyStateAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Frame cost of the desktop renderer on the software renderer: 300 sprites and 30 labels, with
// the high (bloom and vignette) and the low (none) post-processing profile, and the high profile
// with the shaft's effects added (backdrop, motes, ring and glow, sparks, shock ring, edge flash).
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/sdl/FrameRenderer.h"
#include "platform/Content.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"
#include "platform/PostProcessing.h"

namespace {
constexpr int kWidth = 540, kHeight = 960;
constexpr double kFrameBudgetSeconds = 1.0 / 60;

struct BenchScene {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<FrameRenderer> frame;
  PostProcessVolume* volume = nullptr;
  std::vector<Text*> labels;
  ParticleRenderer* sparks = nullptr;

  bool Start(int profile, std::string& error) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) return (error = SDL_GetError()), false;
    window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE) : nullptr;
    if (!renderer) return (error = SDL_GetError()), false;
    EngineConfig config;
    config.screenWidth = kWidth;
    config.screenHeight = kHeight;
    engine = std::make_unique<Engine>(config);
    frame = std::make_unique<FrameRenderer>(renderer);
    Build(profile);
    return true;
  }

  /// The shaft's effects at their fullest: a backdrop gradient, two mote layers, the light's ring
  /// and glow, a live pool of sparks, a shock ring and an edge flash.
  void BuildEffects() {
    GameObject& back = GameObject::Create("Backdrop");
    auto& gradient = back.AddComponent<GradientRenderer>();
    gradient.size = {6, 10.4f};
    gradient.topColor = {0.16f, 0.13f, 0.32f, 1};
    gradient.bottomColor = {0.06f, 0.07f, 0.17f, 1};
    gradient.sortingLayer = SortingLayer::Background;
    gradient.sortingOrder = -100;
    const int moteCounts[] = {34, 18};
    for (int layer = 0; layer < 2; ++layer) {
      GameObject& m = GameObject::Create("Motes");
      auto& motes = m.AddComponent<ParticleRenderer>();
      motes.sprite = ContentLibrary::Sprite("glow_disc");
      motes.simulate = false;
      motes.sortingLayer = SortingLayer::Background;
      motes.Allocate(static_cast<std::size_t>(moteCounts[layer]));
      for (int i = 0; i < moteCounts[layer]; ++i) {
        Particle p;
        p.position = {-2.7f + 5.4f * std::fmod(0.618f * i, 1.0f), -5 + 10.0f * (i + 0.5f) / moteCounts[layer]};
        p.startSize = p.endSize = layer ? 0.11f : 0.06f;
        p.color = {0.82f, 0.86f, 1, 0.2f};
        motes.Emit(p);
      }
    }
    GameObject& halo = GameObject::Create("Light Halo");
    halo.transform().SetPosition({0, -2, 0});
    halo.transform().SetLocalScale({1.3f, 1.3f, 1});
    auto& glow = halo.AddComponent<SpriteRenderer>();
    glow.sprite = ContentLibrary::Sprite("glow_disc");
    glow.color = {1, 0.93f, 0.76f, 0.3f};
    glow.sortingLayer = SortingLayer::Player;
    auto& ring = halo.AddComponent<RingRenderer>();
    ring.radius = 0.42f;
    ring.thickness = 0.07f;
    ring.fill = 0.4f;
    ring.trackColor = {1, 1, 1, 0.6f};
    ring.sortingLayer = SortingLayer::Player;
    GameObject& shock = GameObject::Create("Shock Ring");
    shock.transform().SetPosition({0, -2.5f, 0});
    auto& shockRing = shock.AddComponent<RingRenderer>();
    shockRing.radius = 0.9f;
    shockRing.thickness = 0.05f;
    shockRing.sortingLayer = SortingLayer::Player;
    GameObject& flash = GameObject::Create("Edge Flash");
    flash.transform().SetPosition({0, -4.3f, 0});
    auto& edge = flash.AddComponent<GradientRenderer>();
    edge.size = {6, 1.4f};
    edge.topColor = {1, 0.9f, 0.7f, 0};
    edge.bottomColor = {1, 0.9f, 0.7f, 0.6f};
    edge.sortingLayer = SortingLayer::Player;
    GameObject& s = GameObject::Create("Sparks");
    sparks = &s.AddComponent<ParticleRenderer>();
    sparks->sprite = ContentLibrary::Sprite("glow_disc");
    sparks->sortingLayer = SortingLayer::Player;
    sparks->Allocate(160);
  }

  /// Keeps the spark pool full, as a death burst on top of a coin's and a power-up's would.
  void FeedSparks(int tick) {
    if (!sparks) return;
    for (int i = 0; i < 6; ++i) {
      Particle p;
      float a = 0.7f * (tick * 6 + i);
      p.position = {std::cos(a) * 1.5f, std::sin(a) * 3};
      p.velocity = {std::cos(a * 3), std::sin(a * 3)};
      p.startSize = 0.2f;
      p.life = 0.45f;
      p.color = {1, 0.85f, 0.4f, 0.9f};
      sparks->Emit(p);
    }
  }

  /// 0 low, 1 high, 2 bloom only, 3 vignette only, 4 high with every effect of the shaft.
  void Build(int which) {
    engine->scene().BeginLoading();
    GameObject& cam = GameObject::Create("Main Camera");
    cam.AddComponent<Camera>();
    volume = &cam.AddComponent<PostProcessVolume>();
    auto profile = std::make_shared<PostProcessProfile>();
    profile->bloom = which == 1 || which == 2 || which == 4;
    profile->vignette = which == 1 || which == 3 || which == 4;
    if (which == 4) BuildEffects();
    volume->profile = profile;
    const char* pictures[] = {"glow_disc", "rounded_bar", "dot", "icon_coin", "square", "icon_star"};
    for (int i = 0; i < 300; ++i) {
      GameObject& o = GameObject::Create("Sprite");
      o.transform().SetPosition({-2.6f + (i % 15) * 0.37f, -4.8f + (i / 15) * 0.5f, 0});
      o.transform().SetLocalScale({0.3f + 0.2f * (i % 3), 0.3f, 1});
      o.transform().SetRotation(i % 4 == 0 ? static_cast<float>(i * 7 % 360) : 0.0f);
      auto& r = o.AddComponent<SpriteRenderer>();
      r.sprite = ContentLibrary::Sprite(pictures[i % 6]);
      r.color = {0.4f + 0.1f * (i % 6), 0.7f, 1.0f - 0.1f * (i % 5), 1};
      r.sortingLayer = static_cast<SortingLayer>(i % 3);
    }
    GameObject& canvas = Ui::CreateCanvas("Canvas");
    for (int i = 0; i < 30; ++i) {
      GameObject& o = Ui::CreateElement("Label", &canvas);
      auto* rt = o.GetComponent<RectTransform>();
      rt->anchoredPosition = {-270.0f + (i % 3) * 270, -870.0f + (i / 3) * 190};
      rt->sizeDelta = {260, 80};
      auto& t = o.AddComponent<Text>();
      t.SetText("Label " + std::to_string(i));
      t.SetFontSize(48);
      t.SetAlignment(TextAnchor::MiddleCenter);
      labels.push_back(&t);
    }
    engine->scene().FinishLoading();
  }

  ~BenchScene() {
    labels.clear();
    frame.reset();
    engine.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
  }
};

void FrameCost(benchmark::State& state) {
  const int profile = static_cast<int>(state.range(0));
  BenchScene scene;
  std::string error;
  if (!scene.Start(profile, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  int tick = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // One label changes per frame, as a score counter does.
    scene.labels[0]->SetText(std::to_string(++tick));
    scene.FeedSparks(tick);
    scene.engine->Step(kFrameBudgetSeconds);
    scene.frame->Render(*scene.engine, kWidth, kHeight);
    SDL_RenderPresent(scene.renderer);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Averaged over the iterations: milliseconds per frame, and that as a share of a 60 Hz frame.
  state.counters["ms_per_frame"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
  state.counters["pct_of_16.7ms"] =
      benchmark::Counter(100.0 * ms / (kFrameBudgetSeconds * 1000.0), benchmark::Counter::kAvgIterations);
  state.counters["sprites"] = 300;
  state.counters["labels"] = 30;
  const char* names[] = {"low profile (none)", "high profile (bloom + vignette)", "bloom only", "vignette only",
                         "high profile with the shaft's effects"};
  state.SetLabel(names[profile]);
}
BENCHMARK(FrameCost)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->ArgName("profile")->UseRealTime()->Unit(
    benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();

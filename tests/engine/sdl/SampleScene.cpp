/*
 * Builds a small animated scene in an engine: stars, obstacles, pickups, a circling light and an
 * interface on top. Everything is laid out once, and from then on three small components move it
 * each frame from the current time alone, without state of their own, so the same time gives the
 * same picture. The button is the one thing that reacts to input: it swaps the profile of the
 * camera's volume and rewrites its own caption. All objects are made between BeginLoading and
 * FinishLoading.
 */
#include "engine/sdl/SampleScene.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "platform/Content.h"
#include "platform/FrameScheduler.h"
#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"
#include "platform/PostProcessing.h"
#include "platform/Scene.h"

namespace {
constexpr float kPi = 3.14159265f;

// Each call makes a new profile, so the button's handler can tell high from low by comparing
// pointers. The name is what a test can read.
PostProcessProfileRef HighProfile() {
  auto p = std::make_shared<PostProcessProfile>();
  p->name = "high";
  p->bloom = true;
  p->vignette = true;
  return p;
}
PostProcessProfileRef LowProfile() {
  auto p = std::make_shared<PostProcessProfile>();
  p->name = "low";
  return p;
}

/// Circles the origin; the trail and the preview dots follow.
class Orbit : public ComponentOf<Orbit> {
 public:
  Vector2 centre{0, 0};
  float radius = 2.2f;
  /// Radians per second.
  float speed = 1.3f;
  void OnFrame() override {
    // The angle comes from the total time and is not added up frame by frame, so the frame rate
    // does not alter the path.
    float a = static_cast<float>(Time::time()) * speed;
    // The height runs one and a half times as fast as the width, so the path is a closed curve
    // that crosses itself. With the default radius it reaches 2.2 sideways and 1.76 up and down.
    transform().SetPosition({centre.x + radius * std::cos(a), centre.y + radius * 0.8f * std::sin(a * 1.5f), 0});
  }
};

/// Breathes in scale and opacity, as pickups do.
class Pulse : public ComponentOf<Pulse> {
 public:
  float baseScale = 0.5f;
  // Radians added to the wave, so that several pulsing objects need not move in step.
  float phase = 0;
  void OnFrame() override {
    // Moves the sine from -1..1 to 0..1. The scale then runs from 0.85 to 1.15 times `baseScale`,
    // and the opacity from 0.7 to 1.
    float s = 0.5f + 0.5f * std::sin(static_cast<float>(Time::time()) * 3 + phase);
    transform().SetLocalScale(Vector3::One() * (baseScale * (0.85f + 0.3f * s)));
    // An object without a sprite still pulses in size.
    if (auto* r = GetComponent<SpriteRenderer>()) r->color.a = 0.7f + 0.3f * s;
  }
};

/// Keeps the HUD's fill ring emptying and its counter counting.
class HudTicker : public ComponentOf<HudTicker> {
 public:
  // Both pointers are borrowed from the scene, and either may stay null, in which case that part
  // is skipped.
  Image* ring = nullptr;
  Text* counter = nullptr;
  void OnFrame() override {
    float t = static_cast<float>(Time::time());
    // The ring empties over six seconds and then starts full again: at 3 seconds it is half full,
    // at 6 it is back to 1.
    if (ring) ring->SetFillAmount(1 - std::fmod(t / 6, 1.0f));
    if (counter) counter->SetText(std::to_string(static_cast<int>(t * 37)));
  }
};

SpriteRenderer& AddSprite(const std::string& name, const std::string& sprite, Vector3 pos, float scale, Color c,
                          SortingLayer layer, float rotation = 0) {
  GameObject& o = GameObject::Create(name);
  o.transform().SetPosition(pos);
  // The scale is the same on every axis. Callers that want a bar set their own scale on the
  // returned renderer's object afterwards.
  o.transform().SetLocalScale(Vector3::One() * scale);
  o.transform().SetRotation(rotation);
  auto& r = o.AddComponent<SpriteRenderer>();
  r.sprite = ContentLibrary::Sprite(sprite);
  r.color = c;
  r.sortingLayer = layer;
  return r;
}

RectTransform& Place(GameObject& o, Vector2 anchor, Vector2 pos, Vector2 size) {
  // The object must already have a RectTransform, as those from Ui::CreateElement do; there is no
  // check for null.
  auto* rt = o.GetComponent<RectTransform>();
  // With both anchors on one point, `size` is the element's full size and does not depend on its
  // parent's.
  rt->SetAnchors(anchor, anchor);
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return *rt;
}

Text& AddLabel(GameObject& parent, const std::string& text, Vector2 anchor, Vector2 pos, Vector2 size, float fontSize,
               TextAnchor align, bool bold = false) {
  GameObject& o = Ui::CreateElement("Label", &parent);
  Place(o, anchor, pos, size);
  auto& t = o.AddComponent<Text>();
  t.SetText(text);
  t.SetFontSize(fontSize);
  t.SetAlignment(align);
  t.SetBold(bold);
  return t;
}
}  // namespace

void BuildSampleScene(Engine& engine) {
  Scene& scene = engine.scene();
  scene.BeginLoading();

  GameObject& cam = GameObject::Create("Main Camera");
  auto& camera = cam.AddComponent<Camera>();
  camera.backgroundColor = Color::FromBytes(8, 9, 20);
  auto& volume = cam.AddComponent<PostProcessVolume>();
  auto high = HighProfile(), low = LowProfile();
  volume.profile = high;

  // A field of faint stars behind everything.
  for (int i = 0; i < 40; ++i) {
    // Multiples wrapped into a range scatter the stars without drawing random numbers: x stays
    // within -2.8 to 2.8 and y within -5 to 5. Star 1 lands at about (2.22, -2.61).
    float x = std::fmod(i * 1.618f * 3.1f, 5.6f) - 2.8f, y = std::fmod(i * 2.39f, 10.0f) - 5.0f;
    // Sizes repeat every three stars and opacities every four, so the same pair returns only after
    // twelve.
    AddSprite("Star", "dot", {x, y, 0}, 0.04f + 0.03f * (i % 3), {0.6f, 0.7f, 1.0f, 0.25f + 0.1f * (i % 4)},
              SortingLayer::Background);
  }
  // Obstacles: bars tilted and hanging, a pulsing body.
  AddSprite("Bar", "rounded_bar", {-1.3f, 2.6f, 0}, 1, {0.35f, 0.55f, 0.95f, 1}, SortingLayer::Default, 18)
      .gameObject()
      .transform()
      .SetLocalScale({2.6f, 0.65f, 1});
  // The scale of 1 passed here is replaced at once by the long, flat one below.
  AddSprite("Bar", "rounded_bar", {1.6f, -2.4f, 0}, 1, {0.95f, 0.4f, 0.55f, 1}, SortingLayer::Default, -25)
      .gameObject()
      .transform()
      .SetLocalScale({2.2f, 0.55f, 1});
  AddSprite("Wall", "square", {-2.2f, -0.4f, 0}, 1, {0.25f, 0.3f, 0.5f, 1}, SortingLayer::Default)
      .gameObject()
      .transform()
      .SetLocalScale({1.3f, 0.35f, 1});
  // Pickups: coins and a power-up, pulsing.
  const char* pickups[] = {"icon_coin", "icon_coin", "icon_star"};
  const Color pickupColors[] = {{1, 0.82f, 0.3f, 1}, {1, 0.82f, 0.3f, 1}, {0.5f, 1, 0.8f, 1}};
  for (int i = 0; i < 3; ++i) {
    auto& r = AddSprite("Pickup", pickups[i], {-1.6f + i * 1.5f, 0.9f + (i % 2) * 0.6f, 0}, 0.5f, pickupColors[i],
                        SortingLayer::Default);
    // From the first frame on, Pulse sets the size from its own `baseScale`, so the 0.5 given
    // above does not last.
    auto& p = r.gameObject().AddComponent<Pulse>();
    p.baseScale = 0.45f;
    p.phase = i * 1.7f;
  }
  // The light: a glowing disc with a trail, circling, and preview dots pointing up from it.
  auto& wisp = AddSprite("Wisp", "glow_disc", {0, 0, 0}, 0.8f, {1.0f, 0.85f, 0.55f, 1}, SortingLayer::Player);
  wisp.gameObject().AddComponent<Orbit>();
  auto& trail = wisp.gameObject().AddComponent<TrailRenderer>();
  trail.startColor = {1.0f, 0.7f, 0.35f, 0.9f};
  trail.endColor = {1.0f, 0.3f, 0.2f, 0};
  trail.startWidth = 0.4f;
  trail.time = 0.6f;
  trail.sortingLayer = SortingLayer::Player;
  // One step below the disc on the same layer, so the trail is drawn behind the light.
  trail.sortingOrder = -1;
  for (int k = 1; k <= 8; ++k) {
    // The dots shrink and fade with distance: the first sits at 0.45 with opacity 0.9, the eighth
    // at 3.6 with 0.2. Names count from 0, so they run from Point_0 to Point_7.
    auto& dot = AddSprite("Point_" + std::to_string(k - 1), "dot", {0, 0.45f * k, 0}, 0.16f - 0.01f * k,
                          {1, 0.9f, 0.7f, 1.0f - 0.1f * k}, SortingLayer::Player);
    // The light is still at the origin here, as Orbit has not run yet, so the positions above are
    // offsets from it. As its children, the dots then follow it.
    dot.gameObject().SetParent(&wisp.gameObject(), true);
  }

  // The interface: a HUD with a counter and a power-up ring, a caption, and a button.
  GameObject& canvas = Ui::CreateCanvas("Canvas");
  Text& counter = AddLabel(canvas, "0", {0.5f, 1}, {0, -130}, {900, 140}, 110, TextAnchor::MiddleCenter, true);
  AddLabel(canvas, "Tap the button to switch effects", {0.5f, 0}, {0, 360}, {1000, 80}, 44, TextAnchor::MiddleCenter)
      .SetColor({1, 1, 1, 0.7f});

  GameObject& ringObject = Ui::CreateElement("PowerUpRing", &canvas);
  Place(ringObject, {0, 1}, {120, -260}, {150, 150});
  auto& ring = ringObject.AddComponent<Image>();
  ring.sprite = ContentLibrary::Sprite("ring");
  ring.fillMethod = FillMethod::Radial360;
  ring.fillOrigin = static_cast<int>(Origin360::Top);
  ring.SetColor({0.5f, 1, 0.8f, 1});
  GameObject& iconObject = Ui::CreateElement("Icon", &ringObject);
  Place(iconObject, {0.5f, 0.5f}, {0, 0}, {80, 80});
  iconObject.AddComponent<Image>().sprite = ContentLibrary::Sprite("icon_stamina");

  // SdlBackendTest finds the button by this name, so the two have to change together.
  GameObject& buttonObject = Ui::CreateElement("EffectsButton", &canvas);
  Place(buttonObject, {0.5f, 0}, {0, 220}, {560, 150});
  auto& panel = buttonObject.AddComponent<Image>();
  panel.sprite = ContentLibrary::Sprite("panel");
  panel.SetColor({0.2f, 0.25f, 0.45f, 0.9f});
  auto& button = buttonObject.AddComponent<Button>();
  Text& caption =
      AddLabel(buttonObject, "Effects: high", {0.5f, 0.5f}, {0, 0}, {540, 120}, 56, TextAnchor::MiddleCenter);
  // The volume and the caption are held by reference and live in the scene with the button. The
  // profiles are held by shared pointer, which keeps the one not in use alive for the next tap.
  button.onClick.Subscribe([&volume, &caption, high, low] {
    bool toLow = volume.profile == high;
    volume.profile = toLow ? low : high;
    caption.SetText(toLow ? "Effects: low" : "Effects: high");
  });

  auto& ticker = canvas.AddComponent<HudTicker>();
  ticker.ring = &ring;
  ticker.counter = &counter;

  scene.FinishLoading();
}

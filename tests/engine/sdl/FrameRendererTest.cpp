// The desktop renderer on the software renderer and the offscreen video driver: known scenes are
// drawn and read back pixel by pixel.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/Letterbox.h"
#include "engine/sdl/FrameRenderer.h"
#include "engine/sdl/SdlTestSupport.h"
#include "platform/Content.h"
#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"
#include "platform/PostProcessing.h"

namespace {
constexpr int kW = 90, kH = 160;  // 16 pixels per world unit with the camera's size of 5

class FrameRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    EngineConfig config;
    config.screenWidth = kW;
    config.screenHeight = kH;
    engine = std::make_unique<Engine>(config);
    frame = std::make_unique<FrameRenderer>(sdl.renderer());
    engine->scene().BeginLoading();
    GameObject& cam = GameObject::Create("Main Camera");
    camera = &cam.AddComponent<Camera>();
    camera->backgroundColor = Color::Black();
    volume = &cam.AddComponent<PostProcessVolume>();
    volume->profile = Profile(false, false);
  }
  void TearDown() override {
    frame.reset();
    engine.reset();
  }

  static PostProcessProfileRef Profile(bool bloom, bool vignette) {
    auto p = std::make_shared<PostProcessProfile>();
    p->bloom = bloom;
    p->vignette = vignette;
    p->vignetteIntensity = 0.6f;
    return p;
  }

  SpriteRenderer& Square(Vector2 pos, Vector3 scale, Color c, SortingLayer layer = SortingLayer::Default, int order = 0,
                         float rotation = 0) {
    GameObject& o = GameObject::Create("Square");
    o.transform().SetPosition({pos.x, pos.y, 0});
    o.transform().SetLocalScale(scale);
    o.transform().SetRotation(rotation);
    auto& r = o.AddComponent<SpriteRenderer>();
    r.sprite = ContentLibrary::Sprite("square");
    r.color = c;
    r.sortingLayer = layer;
    r.sortingOrder = order;
    return r;
  }

  /// Finishes loading, runs a frame, draws it and reads it back.
  void Draw() {
    if (engine->scene().isLoading()) engine->scene().FinishLoading();
    engine->Step(1.0 / 60);
    frame->Render(*engine, kW, kH);
    sdl.Capture();
  }
  /// The pixel showing a world point.
  Rgba World(float x, float y) const {
    return sdl.At(static_cast<int>(kW / 2.0f + x * 16), static_cast<int>(kH / 2.0f - y * 16));
  }

  OffscreenSdl sdl{kW, kH};
  std::unique_ptr<Engine> engine;
  std::unique_ptr<FrameRenderer> frame;
  Camera* camera = nullptr;
  PostProcessVolume* volume = nullptr;
};

void ExpectColor(Rgba p, int r, int g, int b, const char* where, int tolerance = 3) {
  EXPECT_NEAR(p.r, r, tolerance) << where;
  EXPECT_NEAR(p.g, g, tolerance) << where;
  EXPECT_NEAR(p.b, b, tolerance) << where;
}

TEST_F(FrameRendererTest, RedSquareAtTheCentreOnTheCameraBackground) {
  Square({0, 0}, {2, 2, 1}, {1, 0, 0, 1});
  Draw();
  ExpectColor(sdl.At(kW / 2, kH / 2), 255, 0, 0, "centre");
  ExpectColor(World(0.9f, 0.9f), 255, 0, 0, "inside the corner of the square");
  ExpectColor(World(1.2f, 0), 0, 0, 0, "just outside");
  ExpectColor(sdl.At(1, 1), 0, 0, 0, "top-left corner");
  ExpectColor(sdl.At(kW - 2, kH - 2), 0, 0, 0, "bottom-right corner");
}

TEST_F(FrameRendererTest, CameraPositionAndBackgroundMapTheWorld) {
  camera->backgroundColor = Color::FromBytes(0, 0, 255);
  camera->gameObject().transform().SetPosition({0, 3, 0});
  Square({0, 3}, {1, 1, 1}, {0, 1, 0, 1});
  Square({0, 0}, {1, 1, 1}, {1, 0, 0, 1});
  Draw();
  ExpectColor(sdl.At(kW / 2, kH / 2), 0, 255, 0, "the camera's centre shows (0, 3)");
  ExpectColor(sdl.At(kW / 2, kH / 2 + 48), 255, 0, 0, "three units below");
  ExpectColor(sdl.At(5, 5), 0, 0, 255, "background");
}

TEST_F(FrameRendererTest, SortingLayersThenOrdersDecideWhatIsOnTop) {
  // Created in the opposite order of drawing, so creation order cannot be what sorts them.
  Square({-1, 0}, {2, 2, 1}, {0, 1, 0, 1}, SortingLayer::Player);
  Square({1, 0}, {2, 2, 1}, {0, 0, 1, 1}, SortingLayer::Default, 5);
  Square({0, 0}, {2, 2, 1}, {1, 0, 0, 1}, SortingLayer::Default, 0);
  Square({0, 0}, {4, 4, 1}, {1, 1, 1, 1}, SortingLayer::Background, 100);
  Draw();
  ExpectColor(World(-0.5f, 0), 0, 255, 0, "Player above Default");
  ExpectColor(World(0.5f, 0), 0, 0, 255, "higher order above lower");
  ExpectColor(World(0, 1.5f), 255, 255, 255, "Background only where nothing covers it");
}

TEST_F(FrameRendererTest, ColourAlphaBlendsOverWhatIsBelow) {
  Square({0, 0}, {2, 2, 1}, {1, 1, 1, 1});
  Square({0, 0}, {2, 2, 1}, {0, 0, 0, 0.5f}, SortingLayer::Default, 1);
  Draw();
  Rgba c = World(0, 0);
  EXPECT_NEAR(c.r, 128, 4);
  EXPECT_NEAR(c.g, 128, 4);
}

TEST_F(FrameRendererTest, RotationAndNonUniformScale) {
  Square({0, 0}, {4, 0.5f, 1}, {1, 1, 0, 1}, SortingLayer::Default, 0, 90);
  Square({0, -3}, {2, 0.3f, 1}, {0, 1, 1, 1}, SortingLayer::Default, 0, 45);
  Draw();
  ExpectColor(World(0, 1.5f), 255, 255, 0, "a bar turned upright reaches up");
  ExpectColor(World(1.5f, 0), 0, 0, 0, "and no longer sideways");
  ExpectColor(World(0.5f, -2.5f), 0, 255, 255, "45 degrees: up-right of its centre");
  ExpectColor(World(0.5f, -3.5f), 0, 0, 0, "not down-right");
}

TEST_F(FrameRendererTest, InactiveAndDisabledDrawingsAreNotDrawn) {
  auto& hidden = Square({-1, 0}, {1, 1, 1}, {1, 0, 0, 1});
  auto& disabled = Square({1, 0}, {1, 1, 1}, {1, 0, 0, 1});
  Draw();
  hidden.gameObject().SetActive(false);
  disabled.SetEnabled(false);
  Draw();
  ExpectColor(World(-1, 0), 0, 0, 0, "inactive object");
  ExpectColor(World(1, 0), 0, 0, 0, "disabled renderer");
}

TEST_F(FrameRendererTest, TrailFollowsThePathFromStartToEndColour) {
  GameObject& o = GameObject::Create("Mover");
  auto& trail = o.AddComponent<TrailRenderer>();
  trail.startColor = {1, 0, 0, 1};
  trail.endColor = {1, 0, 0, 1};
  trail.startWidth = trail.endWidth = 0.6f;
  trail.time = 10;
  o.transform().SetPosition({-2, 0, 0});
  engine->scene().FinishLoading();
  for (int i = 0; i <= 8; ++i) {
    o.transform().SetPosition({-2 + 0.5f * i, 0, 0});
    engine->Step(0.05);
  }
  ASSERT_GE(trail.points().size(), 5u);
  frame->Render(*engine, kW, kH);
  sdl.Capture();
  EXPECT_GT(World(0, 0).r, 150) << "on the path";
  EXPECT_GT(World(-1.5f, 0).r, 150) << "on the path";
  EXPECT_EQ(World(0, 1).r, 0) << "off the path";
  EXPECT_EQ(World(-3, 0).r, 0) << "before the start";
}

TEST_F(FrameRendererTest, HighProfileBloomsBrightPixelsAndDarkensCorners) {
  camera->backgroundColor = {0.5f, 0.5f, 0.5f, 1};
  Square({0, 0}, {2, 2, 1}, {1, 1, 1, 1});
  Draw();
  Rgba lowHalo = World(1.25f, 0), lowCorner = sdl.At(1, 1), lowCentre = World(0, 0);

  volume->profile = Profile(true, false);
  Draw();
  Rgba bloomHalo = World(1.25f, 0), bloomFar = World(0, 4);
  EXPECT_GT(bloomHalo.r, lowHalo.r + 8) << "bloom spills light around the bright square";
  EXPECT_NEAR(bloomFar.r, 128, 24) << "but far from it little changes";
  EXPECT_GE(World(0, 0).r, lowCentre.r - 1);

  volume->profile = Profile(false, true);
  Draw();
  EXPECT_LT(sdl.At(1, 1).r, lowCorner.r - 20) << "the vignette darkens the corners";
  EXPECT_NEAR(World(0, 0).r, lowCentre.r, 3) << "and leaves the middle alone";
}

// The renderer draws the engine it is handed, not whichever engine the thread made last.
TEST_F(FrameRendererTest, DrawsTheEngineItIsGivenNotTheThreadsLatest) {
  Square({0, 0}, {2, 2, 1}, {1, 0, 0, 1});
  engine->scene().FinishLoading();
  engine->Step(1.0 / 60);
  EngineConfig config;
  config.screenWidth = kW;
  config.screenHeight = kH;
  Engine other(config);  // now the thread's current engine
  GameObject& cam = GameObject::Create("Other Camera");
  cam.AddComponent<Camera>().backgroundColor = Color::FromBytes(0, 0, 255);
  other.Step(1.0 / 60);

  frame->Render(*engine, kW, kH);
  sdl.Capture();
  ExpectColor(sdl.At(kW / 2, kH / 2), 255, 0, 0, "the given engine's square");
  ExpectColor(sdl.At(5, 5), 0, 0, 0, "the given engine's background");
  frame->Render(other, kW, kH);
  sdl.Capture();
  ExpectColor(sdl.At(kW / 2, kH / 2), 0, 0, 255, "the other engine has no square");
}

TEST_F(FrameRendererTest, NoVolumeOrNoCameraStillDraws) {
  volume->profile = nullptr;
  Square({0, 0}, {2, 2, 1}, {1, 0, 0, 1});
  Draw();
  ExpectColor(World(0, 0), 255, 0, 0, "no profile: nothing applied");
  camera->SetEnabled(false);
  camera->gameObject().SetActive(false);
}

// Interface ------------------------------------------------------------------------------------
class InterfaceRenderTest : public FrameRendererTest {
 protected:
  GameObject& Element(GameObject& parent, Vector2 pos, Vector2 size) {
    GameObject& o = Ui::CreateElement("Element", &parent);
    auto* rt = o.GetComponent<RectTransform>();
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return o;
  }
  /// Reference units at the centre of the canvas to pixels (top-left origin).
  Rgba Ui(float x, float y) const {
    float k = Canvas::ScaleFactor();
    return sdl.At(static_cast<int>(kW / 2.0f + x * k), static_cast<int>(kH / 2.0f - y * k));
  }
};

TEST_F(InterfaceRenderTest, ImagesDrawOverTheWorldInHierarchyOrder) {
  Square({0, 0}, {10, 10, 1}, {1, 0, 0, 1}, SortingLayer::Player, 1000);
  GameObject& canvas = Ui::CreateCanvas("Canvas");
  Element(canvas, {0, 0}, {400, 400}).AddComponent<Image>().SetColor({0, 1, 0, 1});
  Element(canvas, {200, 0}, {200, 200}).AddComponent<Image>().SetColor({0, 0, 1, 1});
  Draw();
  ExpectColor(Ui(-100, 0), 0, 255, 0, "plain image over the world");
  ExpectColor(Ui(250, 0), 0, 0, 255, "later sibling on top");
  ExpectColor(Ui(-400, 0), 255, 0, 0, "world around it");
}

TEST_F(InterfaceRenderTest, GroupOpacityFadesTheImage) {
  GameObject& canvas = Ui::CreateCanvas("Canvas");
  GameObject& panel = Element(canvas, {0, 0}, {600, 600});
  panel.AddComponent<CanvasGroup>().SetAlpha(0.5f);
  Element(panel, {0, 0}, {400, 400}).AddComponent<Image>().SetColor({1, 1, 1, 1});
  Draw();
  EXPECT_NEAR(Ui(0, 0).r, 128, 4);
}

TEST_F(InterfaceRenderTest, RadialFillDrawsOnlyItsShare) {
  GameObject& canvas = Ui::CreateCanvas("Canvas");
  auto& img = Element(canvas, {0, 0}, {600, 600}).AddComponent<Image>();
  img.sprite = ContentLibrary::Sprite("square");
  img.fillMethod = FillMethod::Radial360;
  img.fillOrigin = static_cast<int>(Origin360::Top);
  img.fillClockwise = true;
  img.SetFillAmount(0.5f);
  Draw();
  ExpectColor(Ui(150, 0), 255, 255, 255, "clockwise from the top: the right half");
  ExpectColor(Ui(-150, 0), 0, 0, 0, "the left half is empty");
  img.SetFillAmount(0.25f);
  Draw();
  ExpectColor(Ui(150, 150), 255, 255, 255, "a quarter: top right");
  ExpectColor(Ui(150, -150), 0, 0, 0, "not bottom right");
  img.fillMethod = FillMethod::Horizontal;
  img.fillOrigin = static_cast<int>(OriginHorizontal::Left);
  Draw();
  ExpectColor(Ui(-250, 0), 255, 255, 255, "horizontal quarter from the left");
  ExpectColor(Ui(0, 0), 0, 0, 0, "stops at a quarter");
}

TEST_F(InterfaceRenderTest, RadialFillEdgesAreSmoothNotStairStepped) {
  // A wide ring of the countdown, a third gone: along its outer edge some pixels are partly
  // covered, as on the whole ring's edge (a hard-edged fill has none).
  GameObject& canvas = Ui::CreateCanvas("Canvas");
  auto& img = Element(canvas, {0, 0}, {1000, 1000}).AddComponent<Image>();
  img.sprite = ContentLibrary::Sprite("ring");
  img.fillMethod = FillMethod::Radial360;
  img.fillOrigin = static_cast<int>(Origin360::Top);
  img.SetFillAmount(0.66f);
  Draw();
  int partial = 0, full = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int r = sdl.At(x, y).r;
      partial += r > 20 && r < 235;
      full += r >= 235;
    }
  EXPECT_GT(full, 0);
  EXPECT_GT(partial, full / 10) << "antialiased edges";
}

TEST_F(InterfaceRenderTest, SlicedPanelsKeepTheirCornersAndShowNoSeams) {
  GameObject& canvas = Ui::CreateCanvas("Canvas");
  auto& img = Element(canvas, {0, 0}, {900, 1500}).AddComponent<Image>();
  img.sprite = ContentLibrary::Sprite("rounded_panel");
  img.sliced = true;
  img.sliceBorder = 200;
  Draw();
  // Inside, every pixel is the panel's: no line where two pieces meet.
  const float k = Canvas::ScaleFactor();
  const int left = static_cast<int>(kW / 2.0f - 440 * k), right = static_cast<int>(kW / 2.0f + 440 * k);
  const int top = static_cast<int>(kH / 2.0f - 740 * k), bottom = static_cast<int>(kH / 2.0f + 740 * k);
  for (int y = top + 14; y < bottom - 14; ++y)
    for (int x = left + 1; x < right - 1; ++x) ASSERT_EQ(sdl.At(x, y).r, 255) << x << "," << y;
  for (int x = left + 14; x < right - 14; ++x) ASSERT_EQ(sdl.At(x, top + 1).r, 255) << "top edge at " << x;
  // The corner is round: its very tip is background, a little further in is panel.
  ExpectColor(Ui(-449, 749), 0, 0, 0, "outside the round corner");
  ExpectColor(Ui(-350, 650), 255, 255, 255, "inside it");
}

TEST_F(InterfaceRenderTest, LabelsRenderOnceAndTintWithoutRerendering) {
  GameObject& canvas = Ui::CreateCanvas("Canvas");
  auto& label = Element(canvas, {0, 0}, {1000, 400}).AddComponent<Text>();
  label.SetText("WWW");
  label.SetFontSize(300);
  label.SetBold(true);
  label.SetAlignment(TextAnchor::MiddleCenter);
  Draw();
  Draw();
  Draw();
  EXPECT_EQ(frame->labels().renderCount(), 1u) << "unchanged labels keep their texture";
  int lit = 0, reddish = 0;
  auto count = [&] {
    lit = reddish = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        Rgba p = sdl.At(x, y);
        if (p.r > 128) ++lit;
        if (p.r > 128 && p.g < 40) ++reddish;
      }
  };
  count();
  EXPECT_GT(lit, 100) << "the glyphs are drawn";

  label.SetColor({1, 0, 0, 1});
  Draw();
  EXPECT_EQ(frame->labels().renderCount(), 1u) << "a colour change is a tint";
  count();
  EXPECT_GT(reddish, 100);

  label.SetText("W");
  Draw();
  EXPECT_EQ(frame->labels().renderCount(), 2u) << "new text, new rendering";
  int before = reddish;
  count();
  EXPECT_LT(reddish, before) << "fewer glyphs";
}

TEST_F(InterfaceRenderTest, ScrollViewClipsItsContent) {
  GameObject& canvas = Ui::CreateCanvas("Canvas");
  GameObject& view = Element(canvas, {0, 0}, {400, 400});
  view.AddComponent<Image>().SetColor({0, 0, 0, 0});
  auto& scroll = view.AddComponent<ScrollRect>();
  GameObject& content = Element(view, {0, 0}, {1000, 1000});
  content.AddComponent<Image>().SetColor({0, 1, 0, 1});
  scroll.SetContent(content.GetComponent<RectTransform>());
  Draw();
  ExpectColor(Ui(0, 0), 0, 255, 0, "inside the view");
  ExpectColor(Ui(350, 0), 0, 0, 0, "content outside the view is clipped");
}

TEST_F(FrameRendererTest, AScaledBackdropHasNoSeamBetweenItsBands) {
  // One colour from top to bottom, still drawn band by band: any row of another colour is a seam.
  GameObject& backdrop = GameObject::Create("Backdrop");
  auto& gradient = backdrop.AddComponent<GradientRenderer>();
  gradient.size = {40, 40};
  gradient.topColor = gradient.bottomColor = Color::FromBytes(200, 120, 40);
  if (engine->scene().isLoading()) engine->scene().FinishLoading();
  engine->Step(1.0 / 60);
  // Game screens shown larger in the output by several factors, as a watched run's is.
  const int heights[] = {114, 128, 139, 150};
  for (int gameH : heights) {
    SCOPED_TRACE(gameH);
    const int gameW = gameH * kW / kH;
    const Letterbox area = Letterbox::Fit(gameW, gameH, kW, kH);
    frame->SetOutputArea(area);
    frame->Render(*engine, gameW, gameH);
    sdl.Capture();
    for (int y = area.y; y < area.y + area.h; ++y)
      for (int x : {area.x + area.w / 4, area.x + area.w / 2}) {
        const Rgba p = sdl.At(x, y);
        ASSERT_TRUE(p.r == 200 && p.g == 120 && p.b == 40)
            << "row " << y << " at x " << x << " is " << int(p.r) << "," << int(p.g) << "," << int(p.b);
      }
  }
}

TEST_F(FrameRendererTest, ScreenshotWritesWhatIsShown) {
  Square({0, 0}, {2, 2, 1}, {1, 0, 0, 1});
  Draw();
  TempDir dir;
  std::string path = (dir.path() / "shot.png").string();
  std::string error;
  ASSERT_TRUE(frame->SaveScreenshot(path, &error)) << error;
  SDL_Surface* raw = LoadPngSurface(path.c_str());
  ASSERT_NE(raw, nullptr);
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, kW);
  EXPECT_EQ(s->h, kH);
  auto px = [&](int x, int y) { return static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4; };
  EXPECT_EQ(px(kW / 2, kH / 2)[0], 255);
  EXPECT_EQ(px(kW / 2, kH / 2)[1], 0);
  EXPECT_EQ(px(2, 2)[0], 0);
  EXPECT_EQ(px(2, 2)[3], 255) << "opaque, as on screen";
  SDL_FreeSurface(s);
  EXPECT_FALSE(frame->SaveScreenshot((dir.path() / "missing" / "x.png").string(), &error));
}

TEST_F(FrameRendererTest, DeviceResetUploadsTexturesAgain) {
  Square({0, 0}, {2, 2, 1}, {1, 0, 0, 1});
  Draw();
  EXPECT_EQ(frame->textures().size(), 1u);
  frame->DeviceReset();
  EXPECT_EQ(frame->textures().size(), 0u);
  Draw();
  EXPECT_EQ(frame->textures().size(), 1u);
  ExpectColor(World(0, 0), 255, 0, 0, "drawn again");
}

TEST(TextureCacheTest, SpritesOutlivingACacheGetFreshTextures) {
  OffscreenSdl sdl(16, 16);
  ASSERT_TRUE(sdl.ok()) << sdl.error();
  SpriteRef s = ContentLibrary::Sprite("dot");
  SDL_Texture* first;
  {
    TextureCache a(sdl.renderer());
    first = a.Get(*s);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(a.Get(*s), first) << "uploaded once";
  }
  TextureCache b(sdl.renderer());
  SDL_Texture* second = b.Get(*s);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(b.size(), 1u) << "the old cache's tag is not trusted";
  Sprite copy = *s;  // a copy carries the tag but is another sprite
  EXPECT_NE(b.Get(copy), second);
  EXPECT_EQ(b.size(), 2u);
  Sprite empty;
  EXPECT_EQ(b.Get(empty), nullptr);
}
}  // namespace

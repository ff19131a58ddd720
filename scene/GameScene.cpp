#include "scene/GameScene.h"

#include <memory>

#include "core/MathUtil.h"
#include "engine/Engine.h"
#include "game/GameManager.h"
#include "game/MusicDirector.h"
#include "game/PaletteRecords.h"
#include "game/PreferenceKeys.h"
#include "game/SoundCues.h"
#include "level/ObstacleManager.h"
#include "level/ScreenColliders.h"
#include "online/VideoAds.h"
#include "platform/AppServices.h"
#include "platform/Audio.h"
#include "platform/Content.h"
#include "platform/Drawing2D.h"
#include "platform/FrameScheduler.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/PostProcessing.h"
#include "platform/Preferences.h"
#include "platform/ui/Ui.h"
#include "player/Player.h"
#include "player/ProjectileGuide.h"
#include "player/TouchInput.h"
#include "scene/ContentJson.h"
#include "scene/EffectsScene.h"
#include "scene/FieldJson.h"
#include "scene/InterfaceScene.h"
#include "scene/ShaftScene.h"

using nlohmann::json;
using namespace ContentJson;

SceneOptions::SceneOptions() : contentFolder(ShaftContentFolder()) {}

namespace {

/// A picture by name; none when the name is empty.
SpriteRef SpriteNamed(const std::string& name) { return name.empty() ? nullptr : ContentLibrary::Sprite(name); }
AudioClipRef ClipNamed(const std::string& name) { return name.empty() ? nullptr : ContentLibrary::Clip(name); }

void LoadPalettes(const json& doc) {
  if (auto it = doc.find("playerPalettes"); it != doc.end() && it->is_array()) {
    for (const json& p : *it) {
      const std::string name = Text(p, "name", "");
      if (name.empty() || PaletteRecords::FindPlayerPalette(name)) continue;  // names are identities
      PlayerPaletteDef def;
      def.playerSprite = SpriteNamed(Text(p, "playerSprite", ""));
      def.uiSprite = SpriteNamed(Text(p, "uiSprite", ""));
      def.spriteColor = ColorOf(p, "spriteColor", def.spriteColor);
      def.guideColor = ColorOf(p, "guideColor", def.guideColor);
      def.tailColor = ColorOf(p, "tailColor", def.tailColor);
      def.price = Integer(p, "price", def.price);
      PaletteRecords::AddPlayerPalette(name, def);
    }
  }
  if (auto it = doc.find("environmentPalettes"); it != doc.end() && it->is_array()) {
    for (const json& p : *it) {
      const std::string name = Text(p, "name", "");
      if (name.empty() || PaletteRecords::FindEnvironmentPalette(name)) continue;
      EnvironmentPalette& e = PaletteRecords::AddEnvironmentPalette(name);
      e.Background = ColorOf(p, "background", e.Background);
      e.Obstacles = ColorOf(p, "obstacles", e.Obstacles);
    }
  }
  // The default look must exist whatever the content says: every player owns and wears it.
  if (!PaletteRecords::FindPlayerPalette(PaletteRecords::DefaultPlayerPaletteName)) {
    PlayerPaletteDef def;
    def.playerSprite = ContentLibrary::Sprite("glow_disc");
    def.uiSprite = def.playerSprite;
    PaletteRecords::AddPlayerPalette(PaletteRecords::DefaultPlayerPaletteName, def);
  }
  if (!PaletteRecords::FindEnvironmentPalette(PaletteRecords::DefaultEnvironmentPaletteName))
    PaletteRecords::AddEnvironmentPalette(PaletteRecords::DefaultEnvironmentPaletteName);
}

PostProcessProfileRef Profile(const json& j, const char* name) {
  auto p = std::make_shared<PostProcessProfile>();
  p->name = name;
  p->bloom = Flag(j, "bloom", p->bloom);
  p->bloomThreshold = Number(j, "bloomThreshold", p->bloomThreshold);
  p->bloomIntensity = Number(j, "bloomIntensity", p->bloomIntensity);
  p->vignette = Flag(j, "vignette", p->vignette);
  p->vignetteIntensity = Number(j, "vignetteIntensity", p->vignetteIntensity);
  return p;
}

Player& BuildLight(Scene& scene, const json& light, const json& guideConfig) {
  GameObject& o = scene.CreateObject("Player");
  o.SetLayer(Integer(light, "layer", 0));
  o.transform().SetPosition(Vector(light, "position", {0, -3, 0}));
  const float diameter = Number(light, "diameter", 0.5f);
  o.transform().SetLocalScale({diameter, diameter, 1});

  // Resting before the first launch: moved only by the game.
  auto& body = o.AddComponent<Rigidbody2D>();
  body.SetBodyType(RigidbodyType2D::Kinematic);
  body.SetMass(Number(light, "mass", 1));
  body.SetLinearDamping(Number(light, "linearDamping", 0));
  body.SetGravityScale(Number(light, "gravityScale", 1));
  body.SetFreezeRotation(true);

  auto& collider = o.AddComponent<CircleCollider2D>();
  collider.SetRadius(Number(light, "colliderRadius", 0.5f));
  collider.SetBounciness(Number(light, "bounciness", 0));
  collider.SetFriction(Number(light, "friction", collider.friction()));

  auto& sprite = o.AddComponent<SpriteRenderer>();
  sprite.sprite = ContentLibrary::Sprite(Text(light, "sprite", "glow_disc"));
  sprite.sortingLayer = SortingLayer::Player;

  const json& trailConfig = Section(light, "trail");
  auto& trail = o.AddComponent<TrailRenderer>();
  trail.time = Number(trailConfig, "time", trail.time);
  trail.startWidth = Number(trailConfig, "startWidth", trail.startWidth);
  trail.endWidth = Number(trailConfig, "endWidth", trail.endWidth);
  trail.sortingLayer = SortingLayer::Player;
  trail.SetEnabled(false);  // the stamina power-up shows it

  auto& guide = o.AddComponent<ProjectileGuide>();
  FieldJson::Load(guideConfig, guide);
  // Older content keeps the curve under its former name.
  guide.MagnitudeCurve =
      CurveOf(guideConfig, "magnitudeCurve", CurveOf(guideConfig, "OpacityCurve", Curve::Constant(1)));

  return o.AddComponent<Player>();
}

}  // namespace

void BuildGameScene(Engine& engine, const SceneOptions& options) {
  if (options.openPreferences && !Preferences::IsOpen()) Preferences::Open(AppServices::DataFolder());

  const std::string folder = options.contentFolder + "/";
  const json game = ReadFile(folder + "game.json");
  LoadPalettes(ReadFile(folder + "palettes.json"));

  const json& physics = Section(game, "physics");
  Time::SetFixedDeltaTime(Number(physics, "fixedStep", 0.02f));
  Vector3 gravity = Vector(physics, "gravity", {0, -9.81f, 0});
  Physics2D::SetGravity({gravity.x, gravity.y});

  Scene& scene = engine.scene();
  scene.BeginLoading();

  GameObject& ads = scene.CreateObject("Video Ads");
  auto& rewarded = ads.AddComponent<VideoAds>();
  rewarded.AdType = VideoAdType::Rewarded;
  auto& skippable = ads.AddComponent<VideoAds>();
  skippable.AdType = VideoAdType::Skippable;

  const json& lightConfig = Section(game, "light");
  Player& player = BuildLight(scene, lightConfig, Section(game, "guide"));

  // The climbing camera carries the game manager and every companion it looks up.
  const json& cameraConfig = Section(game, "camera");
  GameObject& cameraObject = scene.CreateObject("Main Camera");
  cameraObject.transform().SetPosition(Vector(cameraConfig, "position", {0, 0, -10}));
  auto& camera = cameraObject.AddComponent<Camera>();
  camera.orthographicSize = Number(cameraConfig, "orthographicSize", camera.orthographicSize);
  if (auto* environment = PaletteRecords::FindEnvironmentPalette(PaletteRecords::DefaultEnvironmentPaletteName))
    camera.backgroundColor = environment->Background;

  // The shared sound player must come first: the game manager takes the first one it finds.
  auto& sound = cameraObject.AddComponent<AudioSource>();
  sound.volume = Number(Section(game, "sound"), "volume", 1);
  const json& musicConfig = Section(game, "music");
  auto& music = cameraObject.AddComponent<AudioSource>();
  music.clip = ClipNamed(Text(musicConfig, "clip", "music"));
  music.loop = true;
  music.playOnStart = true;
  music.volume = Number(musicConfig, "volume", 0.5f);

  const json& post = Section(game, "postProcessing");
  PostProcessProfileRef high = Profile(Section(post, "high"), "High");
  PostProcessProfileRef low = Profile(Section(post, "low"), "Low");
  auto& volume = cameraObject.AddComponent<PostProcessVolume>();
  volume.profile = high;

  auto& director = cameraObject.AddComponent<MusicDirector>();
  director._Music = &music;
  cameraObject.AddComponent<SoundCues>()._HighScoreAudio =
      ClipNamed(Text(Section(game, "sound"), "highScoreAudio", "high_score"));

  auto& touch = cameraObject.AddComponent<TouchInput>();
  touch._ThrowSound = ClipNamed(Text(Section(game, "touchInput"), "throwSound", "throw"));
  cameraObject.AddComponent<ObstacleManager>();
  cameraObject.AddComponent<ScreenColliders>();

  const json& managerConfig = Section(game, "gameManager");
  auto& manager = cameraObject.AddComponent<GameManager>();
  FieldJson::Load(managerConfig, manager);
  if (options.seed > 0) manager.Seed = options.seed;
  manager._Player = &player;
  manager._HighQuality = high;
  manager._LowQuality = low;
  manager._MusicSource = &music;
  manager._RewardedVideoAds = &rewarded;
  manager._VideoAds = &skippable;

  InterfaceScene ui = BuildInterfaceScene(options.contentFolder, options.showPanel);

  BuildShaftScene(cameraObject, player.gameObject().layer(), *ui.indicatorContainer, options.contentFolder);
  BuildEffectsScene(cameraObject, player, ui.canvas, ui.canvas ? ui.canvas->FindChild("HUD") : nullptr, game);

  scene.FinishLoading();

  // The customization tile of the stored choice wears it at its first frame. A stored name that
  // is no bought palette (one dropped from the content, say) selects no tile, and the light has
  // no look of its own until a palette is applied (it would stay transparent): wear the default.
  const PlayerPalette* stored = PaletteRecords::FindPlayerPalette(
      Preferences::GetString(PreferenceKeys::PlayerPalette, PaletteRecords::DefaultPlayerPaletteName));
  if (!stored || Preferences::GetInt(stored->name(), 0) != 1)
    GameManager::SetPlayerPalette(PaletteRecords::FindPlayerPalette(PaletteRecords::DefaultPlayerPaletteName));
}

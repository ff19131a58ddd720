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

void LoadPalettes(const json& doc) {
  if (auto it = doc.find("playerPalettes"); it != doc.end() && it->is_array()) {
    for (const json& p : *it) {
      const std::string name = ContentJson::Text(p, "name", "");
      if (name.empty() || PaletteRecords::FindPlayerPalette(name)) continue;  // names are identities
      PlayerPaletteDef def;
      FieldJson::Load(p, def);
      PaletteRecords::AddPlayerPalette(name, def);
    }
  }
  if (auto it = doc.find("environmentPalettes"); it != doc.end() && it->is_array()) {
    for (const json& p : *it) {
      const std::string name = ContentJson::Text(p, "name", "");
      if (name.empty() || PaletteRecords::FindEnvironmentPalette(name)) continue;
      FieldJson::Load(p, PaletteRecords::AddEnvironmentPalette(name));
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
  FieldJson::Load(j, *p);
  return p;
}

Player& BuildLight(Scene& scene, const json& light, const json& guideConfig) {
  GameObject& o = scene.CreateObject("Player");
  o.SetLayer(Integer(light, "layer", 0));
  o.transform().SetPosition(Vector(light, "position", {0, -3, 0}));
  const float diameter = Number(light, "diameter", 0.5f);
  o.transform().SetLocalScale({diameter, diameter, 1});

  // Resting before the first launch: moved only by the game. The light's section holds the
  // fields of its body, its collider and its drawing side by side.
  auto& body = o.AddComponent<Rigidbody2D>();
  body.SetBodyType(RigidbodyType2D::Kinematic);
  FieldJson::Load(light, body);
  body.SetFreezeRotation(true);

  FieldJson::Load(light, o.AddComponent<CircleCollider2D>());

  auto& sprite = o.AddComponent<SpriteRenderer>();
  sprite.sprite = ContentLibrary::Sprite("glow_disc");
  FieldJson::Load(light, sprite);
  sprite.sortingLayer = SortingLayer::Player;

  auto& trail = o.AddComponent<TrailRenderer>();
  FieldJson::Load(Section(light, "trail"), trail);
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
  FieldJson::Load(cameraConfig, camera);
  if (auto* environment = PaletteRecords::FindEnvironmentPalette(PaletteRecords::DefaultEnvironmentPaletteName))
    camera.backgroundColor = environment->Background;

  // The shared sound player must come first: the game manager takes the first one it finds.
  FieldJson::Load(Section(game, "sound"), cameraObject.AddComponent<AudioSource>());
  // The music loops from the start, under the sounds, unless its section says otherwise.
  auto& music = cameraObject.AddComponent<AudioSource>();
  music.clip = ContentLibrary::Clip("music");
  music.loop = true;
  music.playOnStart = true;
  music.volume = 0.5f;
  FieldJson::Load(Section(game, "music"), music);

  const json& post = Section(game, "postProcessing");
  PostProcessProfileRef high = Profile(Section(post, "high"), "High");
  PostProcessProfileRef low = Profile(Section(post, "low"), "Low");
  auto& volume = cameraObject.AddComponent<PostProcessVolume>();
  volume.profile = high;

  auto& director = cameraObject.AddComponent<MusicDirector>();
  director._Music = &music;
  FieldJson::Load(Section(game, "sound"), cameraObject.AddComponent<SoundCues>());
  FieldJson::Load(Section(game, "touchInput"), cameraObject.AddComponent<TouchInput>());
  cameraObject.AddComponent<ObstacleManager>();
  cameraObject.AddComponent<ScreenColliders>();

  const json& managerConfig = Section(game, "gameManager");
  auto& manager = cameraObject.AddComponent<GameManager>();
  FieldJson::Load(managerConfig, manager);
  if (options.seed > 0) manager.Seed = options.seed;
  manager.Seed64 = options.seed64;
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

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

SceneOptions::SceneOptions() : contentFolder(ShaftContentFolder()) {}

namespace {

/// A palette record's name, its identity (and its bought flag's key); the rest of its section
/// is the record's own fields.
struct PaletteName {
  std::string name;
  static constexpr auto Fields() { return FieldTable<PaletteName>(FieldOf("name", &PaletteName::name)); }
};

struct PalettesFile {
  std::vector<FieldJson::Entry<PaletteName>> playerPalettes;
  std::vector<FieldJson::Entry<PaletteName>> environmentPalettes;
  static constexpr auto Fields() {
    using F = PalettesFile;
    return FieldTable<F>(FieldOf("playerPalettes", &F::playerPalettes),
                         FieldOf("environmentPalettes", &F::environmentPalettes));
  }
};

/// game.json's sections, each the fields of the components (or records) made from it.
struct GameFile {
  FieldJson::Section physics, light, guide, camera, sound, music, postProcessing, touchInput, gameManager;
  static constexpr auto Fields() {
    using F = GameFile;
    return FieldTable<F>(FieldOf("physics", &F::physics), FieldOf("light", &F::light), FieldOf("guide", &F::guide),
                         FieldOf("camera", &F::camera), FieldOf("sound", &F::sound), FieldOf("music", &F::music),
                         FieldOf("postProcessing", &F::postProcessing), FieldOf("touchInput", &F::touchInput),
                         FieldOf("gameManager", &F::gameManager));
  }
};

/// The physics settings ("physics").
struct PhysicsSettings {
  float fixedStep = 0.02f;
  Vector3 gravity{0, -9.81f, 0};
  static constexpr auto Fields() {
    using P = PhysicsSettings;
    return FieldTable<P>(FieldOf("fixedStep", &P::fixedStep), FieldOf("gravity", &P::gravity));
  }
};

/// The two post-processing profiles ("postProcessing").
struct PostProcessingProfiles {
  FieldJson::Section high, low;
  static constexpr auto Fields() {
    using P = PostProcessingProfiles;
    return FieldTable<P>(FieldOf("high", &P::high), FieldOf("low", &P::low));
  }
};

/// An object's own values, which belong to none of its components: its layer, where it stands
/// and its size as a diameter (a uniform scale). Each builder sets the defaults of its object.
struct ObjectPlacement {
  int layer = 0;
  Vector3 position{};
  float diameter = 1;
  static constexpr auto Fields() {
    using O = ObjectPlacement;
    return FieldTable<O>(FieldOf("layer", &O::layer), FieldOf("position", &O::position),
                         FieldOf("diameter", &O::diameter));
  }
};

/// The light's trail ("trail" in its section).
struct LightParts {
  FieldJson::Section trail;
  static constexpr auto Fields() { return FieldTable<LightParts>(FieldOf("trail", &LightParts::trail)); }
};

void LoadPalettes(const json& doc) {
  const auto file = FieldJson::Read<PalettesFile>(doc, nullptr, "palettes");
  for (const auto& [record, section] : file.playerPalettes) {
    const json& p = *section;
    const std::string& name = record.name;
    if (name.empty() || PaletteRecords::FindPlayerPalette(name)) continue;  // names are identities
    PlayerPaletteDef def;
    FieldJson::Load(p, def, nullptr, name);
    PaletteRecords::AddPlayerPalette(name, def);
  }
  for (const auto& [record, section] : file.environmentPalettes) {
    const json& p = *section;
    const std::string& name = record.name;
    if (name.empty() || PaletteRecords::FindEnvironmentPalette(name)) continue;
    FieldJson::Load(p, PaletteRecords::AddEnvironmentPalette(name), nullptr, name);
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
  FieldJson::Load(j, *p, nullptr, name);
  return p;
}

Player& BuildLight(Scene& scene, const json& light, const json& guideConfig) {
  GameObject& o = scene.CreateObject("Player");
  ObjectPlacement place;
  place.position = {0, -3, 0};
  place.diameter = 0.5f;
  FieldJson::Load(light, place, nullptr, "light");
  o.SetLayer(place.layer);
  o.transform().SetPosition(place.position);
  o.transform().SetLocalScale({place.diameter, place.diameter, 1});

  // Resting before the first launch: moved only by the game. The light's section holds the
  // fields of its body, its collider and its drawing side by side.
  auto& body = o.AddComponent<Rigidbody2D>();
  body.SetBodyType(RigidbodyType2D::Kinematic);
  FieldJson::Load(light, body, nullptr, "light");
  body.SetFreezeRotation(true);

  FieldJson::Load(light, o.AddComponent<CircleCollider2D>(), nullptr, "light");

  auto& sprite = o.AddComponent<SpriteRenderer>();
  sprite.sprite = ContentLibrary::Sprite("glow_disc");
  FieldJson::Load(light, sprite, nullptr, "light");
  sprite.sortingLayer = SortingLayer::Player;

  auto& trail = o.AddComponent<TrailRenderer>();
  FieldJson::Load(*FieldJson::Read<LightParts>(light, nullptr, "light").trail, trail, nullptr, "light trail");
  trail.sortingLayer = SortingLayer::Player;
  trail.SetEnabled(false);  // the stamina power-up shows it

  auto& guide = o.AddComponent<ProjectileGuide>();
  guide.MagnitudeCurve = Curve::Constant(1);  // full size and opacity unless the content curves them
  FieldJson::Load(guideConfig, guide, nullptr, "guide");

  return o.AddComponent<Player>();
}

}  // namespace

void BuildGameScene(Engine& engine, const SceneOptions& options) {
  if (options.openPreferences && !Preferences::IsOpen()) Preferences::Open(AppServices::DataFolder());

  const std::string folder = options.contentFolder + "/";
  const json game = ContentJson::ReadFile(folder + "game.json");
  const auto sections = FieldJson::Read<GameFile>(game, nullptr, "game");
  LoadPalettes(ContentJson::ReadFile(folder + "palettes.json"));

  const auto physics = FieldJson::Read<PhysicsSettings>(*sections.physics, nullptr, "physics");
  Time::SetFixedDeltaTime(physics.fixedStep);
  Physics2D::SetGravity({physics.gravity.x, physics.gravity.y});

  Scene& scene = engine.scene();
  scene.BeginLoading();

  GameObject& ads = scene.CreateObject("Video Ads");
  auto& rewarded = ads.AddComponent<VideoAds>();
  rewarded.AdType = VideoAdType::Rewarded;
  auto& skippable = ads.AddComponent<VideoAds>();
  skippable.AdType = VideoAdType::Skippable;

  Player& player = BuildLight(scene, *sections.light, *sections.guide);

  // The climbing camera carries the game manager and every companion it looks up.
  const json& cameraConfig = *sections.camera;
  GameObject& cameraObject = scene.CreateObject("Main Camera");
  ObjectPlacement cameraPlace;
  cameraPlace.position = {0, 0, -10};
  FieldJson::Load(cameraConfig, cameraPlace, nullptr, "camera");
  cameraObject.transform().SetPosition(cameraPlace.position);
  auto& camera = cameraObject.AddComponent<Camera>();
  FieldJson::Load(cameraConfig, camera, nullptr, "camera");
  if (auto* environment = PaletteRecords::FindEnvironmentPalette(PaletteRecords::DefaultEnvironmentPaletteName))
    camera.backgroundColor = environment->Background;

  // The shared sound player must come first: the game manager takes the first one it finds.
  FieldJson::Load(*sections.sound, cameraObject.AddComponent<AudioSource>(), nullptr, "sound");
  // The music loops from the start, under the sounds, unless its section says otherwise.
  auto& music = cameraObject.AddComponent<AudioSource>();
  music.clip = ContentLibrary::Clip("music");
  music.loop = true;
  music.playOnStart = true;
  music.volume = 0.5f;
  FieldJson::Load(*sections.music, music, nullptr, "music");

  const auto post = FieldJson::Read<PostProcessingProfiles>(*sections.postProcessing, nullptr, "postProcessing");
  PostProcessProfileRef high = Profile(*post.high, "High");
  PostProcessProfileRef low = Profile(*post.low, "Low");
  auto& volume = cameraObject.AddComponent<PostProcessVolume>();
  volume.profile = high;

  auto& director = cameraObject.AddComponent<MusicDirector>();
  director._Music = &music;
  FieldJson::Load(*sections.sound, cameraObject.AddComponent<SoundCues>(), nullptr, "sound");
  FieldJson::Load(*sections.touchInput, cameraObject.AddComponent<TouchInput>(), nullptr, "touchInput");
  cameraObject.AddComponent<ObstacleManager>();
  cameraObject.AddComponent<ScreenColliders>();

  auto& manager = cameraObject.AddComponent<GameManager>();
  FieldJson::Load(*sections.gameManager, manager, nullptr, "gameManager");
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

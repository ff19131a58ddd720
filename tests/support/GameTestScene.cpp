/*
 * Builds a small playable scene in code, wires it by hand and lets tests step it. The constructor
 * creates the ads, the player object, the camera object and the interface panels inside one
 * loading phase, joining them through the public fields of the manager and the interface. The
 * objects belong to the engine's scene, so the raw pointers handed to tests are good only while
 * the engine lives. PlayedSounds works separately, by installing itself as the audio play
 * observer.
 */
#include "support/GameTestScene.h"

#include "game/GameManager.h"
#include "level/ObstacleManager.h"
#include "online/VideoAds.h"
#include "platform/Preferences.h"
#include "platform/ui/CanvasGroup.h"
#include "player/Player.h"
#include "player/ProjectileGuide.h"
#include "player/TouchInput.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/InterfaceManager.h"

namespace {
// Sixteen zero samples make the clip silent without leaving it empty.
AudioClipRef MakeClip(const char* name) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->samples.assign(16, 0.0f);
  return clip;
}
}  // namespace

GameTestScene::GameTestScene(GameTestSceneOptions options) {
  // The store is settled before the engine exists: an earlier one is closed, and a file is opened
  // only when the options name a folder.
  Preferences::Close();
  if (!options.preferencesFolder.empty()) Preferences::Open(options.preferencesFolder);
  engine = std::make_unique<Engine>();
  Scene& scene = engine->scene();
  // The wiring below happens before FinishLoading, so the references are already set when
  // OnCreated runs.
  scene.BeginLoading();

  deathClip = MakeClip("death");
  stageUpClip = MakeClip("stage_up");
  resurrectClip = MakeClip("resurrect");
  throwClip = MakeClip("throw");

  GameObject& ads = scene.CreateObject("Ads");
  rewarded = &ads.AddComponent<VideoAds>();
  rewarded->AdType = VideoAdType::Rewarded;
  skippable = &ads.AddComponent<VideoAds>();
  skippable->AdType = VideoAdType::Skippable;

  light = &scene.CreateObject("Player");
  light->transform().SetPosition(options.lightPosition);
  body = &light->AddComponent<Rigidbody2D>();
  body->SetBodyType(RigidbodyType2D::Kinematic);
  body->SetMass(options.mass);
  body->SetGravityScale(options.gravityScale);
  light->AddComponent<CircleCollider2D>();
  sprite = &light->AddComponent<SpriteRenderer>();
  sprite->sortingLayer = SortingLayer::Player;
  trail = &light->AddComponent<TrailRenderer>();
  trail->SetEnabled(false);
  guide = &light->AddComponent<ProjectileGuide>();
  guide->MagnitudeCurve = Curve::Constant(1);
  player = &light->AddComponent<Player>();

  cameraObject = &scene.CreateObject("Main Camera");
  cameraObject->transform().SetPosition(options.cameraPosition);
  camera = &cameraObject->AddComponent<Camera>();
  sound = &cameraObject->AddComponent<AudioSource>();
  music = &cameraObject->AddComponent<AudioSource>();
  music->loop = true;
  volume = &cameraObject->AddComponent<PostProcessVolume>();
  auto highProfile = std::make_shared<PostProcessProfile>();
  highProfile->name = "high";
  highProfile->bloom = true;
  auto lowProfile = std::make_shared<PostProcessProfile>();
  lowProfile->name = "low";
  high = highProfile;
  low = lowProfile;
  volume->profile = high;
  touch = &cameraObject->AddComponent<TouchInput>();
  touch->_ThrowSound = throwClip;
  obstacles = &cameraObject->AddComponent<ObstacleManager>();
  manager = &cameraObject->AddComponent<GameManager>();
  manager->Seed = options.seed;
  manager->_Player = player;
  manager->_BaseMoveSpeed = options.baseMoveSpeed;
  manager->_HighQuality = high;
  manager->_LowQuality = low;
  manager->_MusicSource = music;
  manager->_DeathAudio = deathClip;
  manager->_StageUpAudio = stageUpClip;
  manager->_ResurrectAudio = resurrectClip;
  manager->_RewardedVideoAds = rewarded;
  manager->_VideoAds = skippable;

  GameObject& canvas = scene.CreateObject("Interface");
  ui = &canvas.AddComponent<InterfaceManager>();
  auto panel = [&](const char* name) {
    GameObject& o = scene.CreateObject(name, &canvas);
    o.AddComponent<CanvasGroup>();
    return &o.AddComponent<CanvasGroupHelper>();
  };
  mainMenu = panel("MainMenu");
  hud = panel("HUD");
  spawnMenu = panel("SpawnMenu");
  ui->_MainMenu = mainMenu;
  ui->_HUD = hud;
  ui->_SpawnMenu = spawnMenu;

  scene.FinishLoading();
  // As authored: only the main menu is shown at launch.
  hud->FadeOut();
  spawnMenu->FadeOut();
}

GameTestScene::~GameTestScene() {
  // The engine goes first, so its scene is torn down before the preferences close.
  engine.reset();
  Preferences::Close();
}

void GameTestScene::Frame(double dt) { engine->Step(dt); }

void GameTestScene::Run(double seconds, double dt) {
  // The nanosecond margin absorbs rounding in the summed time, which could otherwise add a tiny
  // extra frame. The last step is cut to what remains: Run(0.5) with dt 1/3 steps 1/3 and then
  // 1/6.
  double end = Time::time() + seconds - 1e-9;
  while (Time::time() < end) engine->Step(std::min(dt, end - Time::time() + 1e-9));
}

PlayedSounds::PlayedSounds() {
  // The callback holds this, so the destructor has to remove it. An entry keeps the clip's bare
  // address, which does not keep the clip alive.
  Audio::SetPlayObserver([this](const AudioClip& clip, float volume) { _plays.push_back({&clip, volume}); });
}

PlayedSounds::~PlayedSounds() { Audio::SetPlayObserver({}); }

// Matches by address, so two clips with the same name are counted apart.
int PlayedSounds::Count(const AudioClipRef& clip) const {
  int n = 0;
  for (auto& p : _plays) n += p.clip == clip.get() ? 1 : 0;
  return n;
}

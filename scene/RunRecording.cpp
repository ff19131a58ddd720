#include "scene/RunRecording.h"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <utility>

#include "core/Random.h"
#include "core/Version.h"
#include "engine/Engine.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/services/VideoAdStandIn.h"
#include "game/GameManager.h"
#include "game/PreferenceKeys.h"
#include "platform/GlobalRandom.h"
#include "platform/Preferences.h"
#include "platform/Settings.h"
#include "platform/VideoAdService.h"

std::uint64_t GameContentVersion(const std::string& contentFolder) {
  static std::mutex lock;
  static std::map<std::string, std::uint64_t> known;
  std::lock_guard<std::mutex> hold(lock);
  auto it = known.find(contentFolder);
  if (it == known.end()) it = known.emplace(contentFolder, ContentVersion(contentFolder)).first;
  return it->second;
}

std::int32_t StoredRunScore(float score) {
  if (!(score > 0)) return 0;
  if (score >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(score);
}

// --- recording ------------------------------------------------------------------------------

RunRecorder::RunRecorder(Engine& engine) : _engine(engine) {
  _header.globalSeed = GlobalRandom::SeedValue();
  _header.globalDraws = GlobalRandom::Draws();
  _header.adFillDelay = Settings::GetNumber(Settings::AdFillDelay);
  _header.adFailureRate = Settings::GetNumber(Settings::AdFailureRate);
  _header.startHighScore = Preferences::GetInt(PreferenceKeys::HighScore, 0);
  _header.startCoins = Preferences::GetInt(PreferenceKeys::Coins, 0);
  _header.startGamesPlayed = Preferences::GetInt(PreferenceKeys::GamesPlayed, 0);
  _engine.SetRunTape(&_tape);
}

RunRecorder::~RunRecorder() = default;

void RunRecorder::AfterScene(const SceneOptions& options) {
  _header.gameVersion = FLAREWISP_VERSION;
  _header.contentVersion = GameContentVersion(options.contentFolder);
  _header.fixedStep = _engine.config().fixedStep;
  _header.maxFrameTime = _engine.config().maxFrameTime;
  _header.screenWidth = _engine.config().screenWidth;
  _header.screenHeight = _engine.config().screenHeight;
  if (::Random* level = GameManager::Random()) {
    _header.levelSeed = level->seed();
    _header.levelDraws = level->draws();
  }
  _header.adMode = static_cast<std::uint8_t>(VideoAdService::mode());
}

RunRecord RunRecorder::Take(std::int32_t score, std::size_t frames) const {
  RunRecord record = _header;
  record.score = score;
  const auto& all = _tape.frames();
  record.frames.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(frames, all.size())));
  return record;
}

// --- playing --------------------------------------------------------------------------------

std::string RunRecordMismatch(const RunRecord& record, const std::string& contentFolder) {
  if (record.gameVersion != FLAREWISP_VERSION)
    return fmt::format("run from another game version ({}, this is {})", record.gameVersion, FLAREWISP_VERSION);
  if (record.contentVersion != GameContentVersion(contentFolder))
    return fmt::format("run from another game version (content {:016x}, this is {:016x})", record.contentVersion,
                       GameContentVersion(contentFolder));
  return {};
}

RunPlayer::RunPlayer(const RunRecord& record) : _record(record) {
  // One copy of the frames, the tape's (a long run has tens of thousands).
  _tape.frames() = std::move(_record.frames);
  _record.frames.clear();
}

void RunPlayer::Prepare() const {
  GlobalRandom::Restore(_record.globalSeed, _record.globalDraws);
  Preferences::SetInt(PreferenceKeys::HighScore, _record.startHighScore);
  Preferences::SetInt(PreferenceKeys::Coins, _record.startCoins);
  Preferences::SetInt(PreferenceKeys::GamesPlayed, _record.startGamesPlayed);
}

EngineConfig RunPlayer::Config() const {
  EngineConfig config;
  config.fixedStep = _record.fixedStep;
  config.maxFrameTime = _record.maxFrameTime;
  config.screenWidth = _record.screenWidth;
  config.screenHeight = _record.screenHeight;
  return config;
}

HeadlessSettings RunPlayer::Headless() const {
  HeadlessSettings headless;
  headless.screenWidth = _record.screenWidth;
  headless.screenHeight = _record.screenHeight;
  // The tape is the clock.
  headless.framesPerSecond = 0;
  return headless;
}

SceneOptions RunPlayer::Scene(SceneOptions options) const {
  // A seed of 0 would mean "from the clock": the record's seed is used as it stands.
  options.seed64 = _record.levelSeed != 0 ? _record.levelSeed : 0x9E3779B97F4A7C15ull;
  return options;
}

void RunPlayer::Attach(Engine& engine) {
  engine.SetRunTape(&_tape);
  // The record's ad settings are the engine's own, not the process's.
  engine.ads().UseOwnSettings(_record.adFillDelay, _record.adFailureRate);
}

void RunPlayer::AfterScene() const {
  VideoAdService::SetMode(static_cast<VideoAdService::Mode>(_record.adMode));
  if (::Random* level = GameManager::Random(); level && level->draws() != _record.levelDraws)
    *level = ::Random::At(level->seed(), _record.levelDraws);
}

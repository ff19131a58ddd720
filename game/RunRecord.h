#pragma once
// A run record: what shaped one run of the game, enough to simulate it again bit for bit. A small
// versioned binary format: "FWRR", a format byte, then a zlib stream of the fields below.
// The record starts where the engine started (the scene built, both random sources at their
// recorded draws) and ends with the frame in which its best score was reached.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/RunTape.h"

struct RunRecord {
  static constexpr std::uint8_t kFormat = 1;
  /// Limits a reader holds a record to (a record is outside input on the service).
  static constexpr std::size_t kMaxBytes = 512 * 1024;
  static constexpr std::size_t kMaxFrames = 2'000'000;
  static constexpr std::uint64_t kMaxDraws = 10'000'000;

  /// The game's version (FLAREWISP_VERSION) and a hash of the content files it ran on.
  std::string gameVersion;
  std::uint64_t contentVersion = 0;
  /// The engine's fixed physics step and longest frame, seconds.
  float fixedStep = 0.02f;
  float maxFrameTime = 1.0f / 3.0f;
  /// The game's screen, pixels.
  std::int32_t screenWidth = 1080;
  std::int32_t screenHeight = 1920;
  /// Both random sources: the level's seeded generator and the platform's global source, as a
  /// seed and the raw draws made from it before the record began.
  std::uint64_t levelSeed = 0;
  std::uint64_t levelDraws = 0;
  std::uint64_t globalSeed = 0;
  std::uint64_t globalDraws = 0;
  /// The ad service: its mode (VideoAdService::Mode), fill delay (s) and failure rate (0..1).
  std::uint8_t adMode = 0;
  double adFillDelay = 2;
  double adFailureRate = 0;
  /// What the stored preferences held at the start (they shape which ads are offered).
  std::int32_t startHighScore = 0;
  std::int32_t startCoins = 0;
  std::int32_t startGamesPlayed = 0;
  /// The best score of the run as the game stores it (truncated), as its recorder saw it.
  std::int32_t score = 0;
  std::vector<TapeFrame> frames;

  /// Simulated seconds the frames cover (each capped as the engine caps it).
  double SimulatedSeconds() const;
};

/// The record as bytes (compressed).
std::string EncodeRunRecord(const RunRecord& record);
/// Reads a record. False with a one-line reason on anything malformed: wrong magic or format,
/// a broken stream, fields out of range, more than the limits above, trailing bytes.
bool DecodeRunRecord(const std::string& bytes, RunRecord& out, std::string& error);

bool WriteRunRecordFile(const std::string& path, const RunRecord& record, std::string& error);
bool ReadRunRecordFile(const std::string& path, RunRecord& out, std::string& error);

/// A hash of every file in the content folder (names and bytes, in name order): two builds that
/// load different content disagree on it.
std::uint64_t ContentVersion(const std::string& folder);

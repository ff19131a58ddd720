#pragma once
// Command line of flarewisp-sim.
#include <cstdint>
#include <string>
#include <vector>

enum class AdBehaviour { Fill, NoFill, Fail };
/// What the bot plans with: everything the game holds, or only what the screen shows.
enum class BotVision { Full, Screen };

struct SimOptions {
  /// Seed of the level generator and of the platform's global random source; 1 or more.
  int seed = 1;
  /// --seeds A-B: runs every seed from A to B (none when 0), each into traceFile/<seed>.jsonl.
  int seedsFirst = 0;
  int seedsLast = 0;
  /// Threads running those seeds side by side in this process.
  int jobs = 1;
  /// Simulated frames per second; each frame advances the clock by 1/fps.
  double fps = 60;
  /// Length of the run: frames wins when given, else seconds × fps (rounded).
  double seconds = 60;
  std::int64_t frames = 0;
  /// Screen size, pixels.
  int screenWidth = 1080;
  int screenHeight = 1920;
  std::string scriptFile;
  bool bot = false;
  /// Writes the record of the run that set the best score (a run record file).
  std::string recordRunFile;
  /// Plays a run record instead of a script or the bot; it sets the screen, seeds and frames.
  std::string playRunFile;
  /// Plays a record made by another version of the game (for checking that every build plays
  /// it alike; what it reaches says nothing about the original run).
  bool anyVersion = false;
  BotVision botVision = BotVision::Full;
  /// The bot acts on the world as it was this long ago, milliseconds; 0 is at once.
  double botReactionMs = 0;
  /// Each throw's force is scaled by a seeded factor in [1 - F, 1 + F]; 0 is exact.
  double botAimNoise = 0;
  /// Folder of the preferences store; empty means a fresh temporary folder, removed at exit.
  std::string prefsFolder;
  AdBehaviour ads = AdBehaviour::Fill;
  /// JSON Lines trace; "-" is standard output, empty means none.
  std::string traceFile;
  /// A sample line every K frames; 0 is off.
  std::int64_t sampleEvery = 0;
  /// Objects whose components' configured fields the trace lists after loading and at the end
  /// ("*" is every object).
  std::vector<std::string> inspect;
  /// An offscreen PNG every K frames into screenshotFolder; 0 is off.
  std::int64_t screenshotEvery = 0;
  std::string screenshotFolder;
  /// The run's sound mix as a 16-bit mono WAV; empty means none.
  std::string audioFile;
  bool bench = false;
  /// Frames paced to the wall clock, so a run can be watched or stopped from outside.
  bool realtime = false;
  bool help = false;

  bool manySeeds() const { return seedsFirst > 0; }
  /// The number of frames the run lasts.
  std::int64_t FrameCount() const;
};

/// Reads argv into `out`. False with a one-line reason in `error` on a bad option.
bool ParseSimOptions(int argc, const char* const* argv, SimOptions& out, std::string& error);
/// The option list printed by --help.
std::string SimUsage(const char* program);

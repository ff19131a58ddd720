#include "app/sim/SimOptions.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {
bool ParseWhole(const std::string& s, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool ParseNumber(const std::string& s, double lo, double hi, double& out) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v < lo || v > hi)
    return false;
  out = v;
  return true;
}

bool ParseScreen(const std::string& s, int& w, int& h) {
  auto x = s.find('x');
  if (x == std::string::npos) return false;
  std::int64_t a = 0, b = 0;
  if (!ParseWhole(s.substr(0, x), 16, 16384, a) || !ParseWhole(s.substr(x + 1), 16, 16384, b)) return false;
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return true;
}
}  // namespace

std::int64_t SimOptions::FrameCount() const {
  if (frames > 0) return frames;
  return static_cast<std::int64_t>(std::llround(seconds * fps));
}

std::string SimUsage(const char* program) {
  return std::string("usage: ") + program + " [options]\n" +
         "Runs Flare Wisp without a window: scripted touches or the bot, deterministic traces.\n"
         "  --seed N              seed of the level and of the global random source (default 1)\n"
         "  --seeds A-B           runs seeds A to B, each traced into DIR/<seed>.jsonl (--trace DIR), every\n"
         "                        trace byte for byte the one of that seed run alone\n"
         "  --jobs N              with --seeds: N runs at once, on threads of this process (default 1)\n"
         "  --fps F               simulated frames per second (default 60)\n"
         "  --seconds S           simulated seconds to run (default 60)\n"
         "  --frames N            frames to run (instead of --seconds)\n"
         "  --screen WxH          screen size in pixels (default 1080x1920)\n"
         "  --script FILE         timed touches and taps (JSON)\n"
         "  --bot                 let the bot play\n"
         "  --bot-vision screen|full  screen: the bot plans only with what the screen shows (and the\n"
         "                        hints at its top edge); full (the default): with every object in play\n"
         "  --bot-reaction MS     the bot sees the world as it was MS milliseconds ago, and sees its own\n"
         "                        throw only that long after it (default 0)\n"
         "  --bot-aim-noise F     each throw's force is off by a seeded factor in [1-F, 1+F] (0 to 0.9,\n"
         "                        default 0)\n"
         "  --prefs DIR           folder of the preferences store (default: a fresh temporary one)\n"
         "  --ads fill|nofill|fail  how the ad service behaves (default fill)\n"
         "  --trace FILE          JSON Lines trace, '-' for standard output\n"
         "  --sample-every K      a sample line every K frames (0 = off, the default)\n"
         "  --screenshot-every K  an offscreen PNG every K frames (needs --out)\n"
         "  --out DIR             folder of the screenshots\n"
         "  --audio-out FILE.wav  render the run's sound mix (effects and music) to a WAV file\n"
         "  --bench               run the bot and print the cost of the simulation\n"
         "  --realtime            pace the frames to the wall clock (SIGTERM or SIGINT quits the app)\n"
         "  --help                this text\n"
         "  --version             the version\n";
}

bool ParseSimOptions(int argc, const char* const* argv, SimOptions& o, std::string& error) {
  bool sawSeconds = false, sawFrames = false, sawSeed = false, sawJobs = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    std::string v;
    auto value = [&]() {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    std::int64_t whole = 0;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--bot") {
      o.bot = true;
    } else if (a == "--bench") {
      o.bench = true;
    } else if (a == "--realtime") {
      o.realtime = true;
    } else if (a == "--bot-vision") {
      if (!value()) return false;
      if (v == "screen")
        o.botVision = BotVision::Screen;
      else if (v == "full")
        o.botVision = BotVision::Full;
      else
        return (error = "--bot-vision needs screen or full, not '" + v + "'"), false;
    } else if (a == "--bot-reaction") {
      if (!value()) return false;
      if (!ParseNumber(v, 0, 5000, o.botReactionMs))
        return (error = "--bot-reaction needs milliseconds from 0 to 5000, not '" + v + "'"), false;
    } else if (a == "--bot-aim-noise") {
      if (!value()) return false;
      if (!ParseNumber(v, 0, 0.9, o.botAimNoise))
        return (error = "--bot-aim-noise needs a number from 0 to 0.9, not '" + v + "'"), false;
    } else if (a == "--seed") {
      if (!value()) return false;
      if (!ParseWhole(v, 1, std::numeric_limits<int>::max(), whole))
        return (error = "--seed needs a whole number from 1 to 2147483647, not '" + v + "'"), false;
      o.seed = static_cast<int>(whole);
      sawSeed = true;
    } else if (a == "--seeds") {
      if (!value()) return false;
      const auto dash = v.find('-');
      std::int64_t first = 0, last = 0;
      if (dash == std::string::npos || !ParseWhole(v.substr(0, dash), 1, std::numeric_limits<int>::max(), first) ||
          !ParseWhole(v.substr(dash + 1), 1, std::numeric_limits<int>::max(), last) || last < first)
        return (error = "--seeds needs A-B, whole numbers with 1 <= A <= B, not '" + v + "'"), false;
      o.seedsFirst = static_cast<int>(first);
      o.seedsLast = static_cast<int>(last);
    } else if (a == "--jobs") {
      if (!value()) return false;
      if (!ParseWhole(v, 1, 256, whole))
        return (error = "--jobs needs a whole number from 1 to 256, not '" + v + "'"), false;
      o.jobs = static_cast<int>(whole);
      sawJobs = true;
    } else if (a == "--fps") {
      if (!value()) return false;
      if (!ParseNumber(v, 1, 1000, o.fps))
        return (error = "--fps needs a number from 1 to 1000, not '" + v + "'"), false;
    } else if (a == "--seconds") {
      if (!value()) return false;
      if (!ParseNumber(v, 0, 1e7, o.seconds) || o.seconds <= 0)
        return (error = "--seconds needs a positive number, not '" + v + "'"), false;
      sawSeconds = true;
    } else if (a == "--frames") {
      if (!value()) return false;
      if (!ParseWhole(v, 1, std::int64_t{1} << 40, o.frames))
        return (error = "--frames needs a positive whole number, not '" + v + "'"), false;
      sawFrames = true;
    } else if (a == "--screen") {
      if (!value()) return false;
      if (!ParseScreen(v, o.screenWidth, o.screenHeight))
        return (error = "--screen needs WIDTHxHEIGHT in pixels (16 to 16384 each), not '" + v + "'"), false;
    } else if (a == "--script") {
      if (!value()) return false;
      o.scriptFile = v;
    } else if (a == "--prefs") {
      if (!value()) return false;
      if (v.empty()) return (error = "--prefs needs a folder"), false;
      o.prefsFolder = v;
    } else if (a == "--ads") {
      if (!value()) return false;
      if (v == "fill")
        o.ads = AdBehaviour::Fill;
      else if (v == "nofill")
        o.ads = AdBehaviour::NoFill;
      else if (v == "fail")
        o.ads = AdBehaviour::Fail;
      else
        return (error = "--ads needs fill, nofill or fail, not '" + v + "'"), false;
    } else if (a == "--trace") {
      if (!value()) return false;
      if (v.empty()) return (error = "--trace needs a file name or '-'"), false;
      o.traceFile = v;
    } else if (a == "--sample-every") {
      if (!value()) return false;
      if (!ParseWhole(v, 0, std::int64_t{1} << 40, o.sampleEvery))
        return (error = "--sample-every needs a whole number of frames (0 = off), not '" + v + "'"), false;
    } else if (a == "--screenshot-every") {
      if (!value()) return false;
      if (!ParseWhole(v, 0, std::int64_t{1} << 40, o.screenshotEvery))
        return (error = "--screenshot-every needs a whole number of frames (0 = off), not '" + v + "'"), false;
    } else if (a == "--audio-out") {
      if (!value()) return false;
      if (v.empty()) return (error = "--audio-out needs a file name"), false;
      o.audioFile = v;
    } else if (a == "--out") {
      if (!value()) return false;
      if (v.empty()) return (error = "--out needs a folder"), false;
      o.screenshotFolder = v;
    } else {
      error = "unknown option '" + a + "' (see --help)";
      return false;
    }
  }
  if (sawSeconds && sawFrames) return (error = "give --seconds or --frames, not both"), false;
  if (o.screenshotEvery > 0 && o.screenshotFolder.empty()) return (error = "--screenshot-every needs --out DIR"), false;
  if (o.FrameCount() < 1) return (error = "the run must last at least one frame"), false;
  if (sawJobs && !o.manySeeds()) return (error = "--jobs needs --seeds A-B"), false;
  if (o.manySeeds()) {
    if (sawSeed) return (error = "give --seed or --seeds, not both"), false;
    if (o.traceFile.empty() || o.traceFile == "-")
      return (error = "--seeds needs --trace DIR, the traces' folder"), false;
    // Each run has a fresh preferences folder of its own, and nothing else it writes.
    for (const auto& [given, name] :
         {std::pair{!o.prefsFolder.empty(), "--prefs"}, std::pair{o.screenshotEvery > 0, "--screenshot-every"},
          std::pair{!o.audioFile.empty(), "--audio-out"}, std::pair{o.bench, "--bench"},
          std::pair{o.realtime, "--realtime"}})
      if (given) return (error = std::string(name) + " runs one seed: it does not go with --seeds"), false;
  }
  if (o.bench) o.bot = true;
  return true;
}

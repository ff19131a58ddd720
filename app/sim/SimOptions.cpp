#include "app/sim/SimOptions.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <locale>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace {
bool ParseWhole(const std::string& s, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool ParseNumber(const std::string& s, double lo, double hi, double& out) {
  // A stream in the classic locale: the web toolchain's library cannot read doubles with
  // from_chars yet, and strtod would follow the process's locale.
  double v = 0;
  std::istringstream in(s);
  in.imbue(std::locale::classic());
  in >> std::noskipws >> v;
  if (s.empty() || in.fail() || in.peek() != std::char_traits<char>::eof() || !std::isfinite(v) || v < lo || v > hi)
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

bool ParseSeeds(const std::string& v, SimOptions& o) {
  const auto dash = v.find('-');
  std::int64_t first = 0, last = 0;
  if (dash == std::string::npos || !ParseWhole(v.substr(0, dash), 1, std::numeric_limits<int>::max(), first) ||
      !ParseWhole(v.substr(dash + 1), 1, std::numeric_limits<int>::max(), last) || last < first)
    return false;
  o.seedsFirst = static_cast<int>(first);
  o.seedsLast = static_cast<int>(last);
  return true;
}

/// One option of the command line: how it reads its value into the options, and its lines of
/// --help. An option without a value reads the empty string.
struct Option {
  const char* name;
  /// The value's placeholder in --help; null for an option without a value.
  const char* value;
  /// The --help text, a line each (the first beside the option, the others below it).
  std::vector<const char*> help;
  /// False when the value does not fit (the error is "NAME needs NEEDS, not 'VALUE'").
  std::function<bool(const std::string&, SimOptions&)> read;
  /// What a rejected value should be; null when an empty value is the only one rejected, which
  /// says "NAME needs NEEDS" on its own.
  const char* needs = nullptr;
  const char* needsNonEmpty = nullptr;
};

template <typename T>
std::function<bool(const std::string&, SimOptions&)> Set(T SimOptions::*member, T value) {
  return [member, value](const std::string&, SimOptions& o) {
    o.*member = value;
    return true;
  };
}

std::function<bool(const std::string&, SimOptions&)> Whole(int SimOptions::*member, std::int64_t lo, std::int64_t hi) {
  return [=](const std::string& v, SimOptions& o) {
    std::int64_t whole = 0;
    if (!ParseWhole(v, lo, hi, whole)) return false;
    o.*member = static_cast<int>(whole);
    return true;
  };
}

std::function<bool(const std::string&, SimOptions&)> Whole(std::int64_t SimOptions::*member, std::int64_t lo,
                                                           std::int64_t hi) {
  return [=](const std::string& v, SimOptions& o) { return ParseWhole(v, lo, hi, o.*member); };
}

std::function<bool(const std::string&, SimOptions&)> Real(double SimOptions::*member, double lo, double hi) {
  return [=](const std::string& v, SimOptions& o) { return ParseNumber(v, lo, hi, o.*member); };
}

std::function<bool(const std::string&, SimOptions&)> Path(std::string SimOptions::*member) {
  return [=](const std::string& v, SimOptions& o) {
    o.*member = v;
    return true;
  };
}

template <typename E>
std::function<bool(const std::string&, SimOptions&)> Choice(E SimOptions::*member,
                                                            std::vector<std::pair<const char*, E>> words) {
  return [=](const std::string& v, SimOptions& o) {
    for (const auto& [word, value] : words)
      if (v == word) {
        o.*member = value;
        return true;
      }
    return false;
  };
}

const std::vector<Option>& Options() {
  constexpr std::int64_t kFrames = std::int64_t{1} << 40;
  constexpr std::int64_t kMaxInt = std::numeric_limits<int>::max();
  static const std::vector<Option> options = {
      {"--seed",
       "N",
       {"seed of the level and of the global random source (default 1)"},
       Whole(&SimOptions::seed, 1, kMaxInt),
       "a whole number from 1 to 2147483647"},
      {"--seeds",
       "A-B",
       {"runs seeds A to B, each traced into DIR/<seed>.jsonl (--trace DIR), every",
        "trace byte for byte the one of that seed run alone"},
       ParseSeeds,
       "A-B, whole numbers with 1 <= A <= B"},
      {"--jobs",
       "N",
       {"with --seeds: N runs at once, on threads of this process (default 1)"},
       Whole(&SimOptions::jobs, 1, 256),
       "a whole number from 1 to 256"},
      {"--fps",
       "F",
       {"simulated frames per second (default 60)"},
       Real(&SimOptions::fps, 1, 1000),
       "a number from 1 to 1000"},
      {"--seconds",
       "S",
       {"simulated seconds to run (default 60)"},
       [](const std::string& v, SimOptions& o) { return ParseNumber(v, 0, 1e7, o.seconds) && o.seconds > 0; },
       "a positive number"},
      {"--frames",
       "N",
       {"frames to run (instead of --seconds)"},
       Whole(&SimOptions::frames, 1, kFrames),
       "a positive whole number"},
      {"--screen",
       "WxH",
       {"screen size in pixels (default 1080x1920)"},
       [](const std::string& v, SimOptions& o) { return ParseScreen(v, o.screenWidth, o.screenHeight); },
       "WIDTHxHEIGHT in pixels (16 to 16384 each)"},
      {"--script", "FILE", {"timed touches and taps (JSON)"}, Path(&SimOptions::scriptFile)},
      {"--bot", nullptr, {"let the bot play"}, Set(&SimOptions::bot, true)},
      {"--record-run",
       "FILE",
       {"write the record of the run that set the best score"},
       Path(&SimOptions::recordRunFile),
       nullptr,
       "a file name"},
      {"--play-run",
       "FILE",
       {"play a run record (its screen, seeds, frame times and touches)"},
       Path(&SimOptions::playRunFile),
       nullptr,
       "a file name"},
      {"--any-version",
       nullptr,
       {"play a record made by another version or content too"},
       Set(&SimOptions::anyVersion, true)},
      {"--bot-vision",
       "screen|full",
       {"screen: the bot plans only with what the screen shows (and the",
        "hints at its top edge); full (the default): with every object in play"},
       Choice(&SimOptions::botVision, {{"screen", BotVision::Screen}, {"full", BotVision::Full}}),
       "screen or full"},
      {"--bot-reaction",
       "MS",
       {"the bot sees the world as it was MS milliseconds ago, and sees its own",
        "throw only that long after it (default 0)"},
       Real(&SimOptions::botReactionMs, 0, 5000),
       "milliseconds from 0 to 5000"},
      {"--bot-aim-noise",
       "F",
       {"each throw's force is off by a seeded factor in [1-F, 1+F] (0 to 0.9,", "default 0)"},
       Real(&SimOptions::botAimNoise, 0, 0.9),
       "a number from 0 to 0.9"},
      {"--prefs",
       "DIR",
       {"folder of the preferences store (default: a fresh temporary one)"},
       Path(&SimOptions::prefsFolder),
       nullptr,
       "a folder"},
      {"--ads",
       "fill|nofill|fail",
       {"how the ad service behaves (default fill)"},
       Choice(&SimOptions::ads,
              {{"fill", AdBehaviour::Fill}, {"nofill", AdBehaviour::NoFill}, {"fail", AdBehaviour::Fail}}),
       "fill, nofill or fail"},
      {"--trace",
       "FILE",
       {"JSON Lines trace, '-' for standard output"},
       Path(&SimOptions::traceFile),
       nullptr,
       "a file name or '-'"},
      {"--sample-every",
       "K",
       {"a sample line every K frames (0 = off, the default)"},
       Whole(&SimOptions::sampleEvery, 0, kFrames),
       "a whole number of frames (0 = off)"},
      {"--inspect",
       "NAME",
       {"adds to the trace the configured fields of every component of the objects",
        "named NAME ('*': of every object), after loading and before the end line"},
       [](const std::string& v, SimOptions& o) {
         o.inspect.push_back(v);
         return true;
       },
       nullptr,
       "an object name or '*'"},
      {"--screenshot-every",
       "K",
       {"an offscreen PNG every K frames (needs --out)"},
       Whole(&SimOptions::screenshotEvery, 0, kFrames),
       "a whole number of frames (0 = off)"},
      {"--out", "DIR", {"folder of the screenshots"}, Path(&SimOptions::screenshotFolder), nullptr, "a folder"},
      {"--audio-out",
       "FILE.wav",
       {"render the run's sound mix (effects and music) to a WAV file"},
       Path(&SimOptions::audioFile),
       nullptr,
       "a file name"},
      {"--bench", nullptr, {"run the bot and print the cost of the simulation"}, Set(&SimOptions::bench, true)},
      {"--realtime",
       nullptr,
       {"pace the frames to the wall clock (SIGTERM or SIGINT quits the app)"},
       Set(&SimOptions::realtime, true)},
      {"--help", nullptr, {"this text"}, Set(&SimOptions::help, true)},
      // Answered by the program before the options are read.
      {"--version", nullptr, {"the version"}, nullptr},
  };
  return options;
}

const Option* Find(const std::string& name) {
  const std::string wanted = name == "-h" ? "--help" : name;
  for (const Option& option : Options())
    if (wanted == option.name && option.read) return &option;
  return nullptr;
}
}  // namespace

std::int64_t SimOptions::FrameCount() const {
  if (frames > 0) return frames;
  return static_cast<std::int64_t>(std::llround(seconds * fps));
}

std::string SimUsage(const char* program) {
  std::string usage = std::string("usage: ") + program + " [options]\n" +
                      "Runs Flare Wisp without a window: scripted touches or the bot, deterministic traces.\n";
  constexpr std::size_t kColumn = 22;  // where the texts start, after "  "
  for (const Option& option : Options()) {
    std::string left = option.name;
    if (option.value) left += std::string(" ") + option.value;
    usage += "  " + left + std::string(left.size() + 2 <= kColumn ? kColumn - left.size() : 2, ' ');
    for (std::size_t i = 0; i < option.help.size(); ++i)
      usage += (i ? std::string(kColumn + 2, ' ') : std::string()) + option.help[i] + "\n";
  }
  return usage;
}

bool ParseSimOptions(int argc, const char* const* argv, SimOptions& o, std::string& error) {
  std::set<std::string> given;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const Option* option = Find(a);
    if (!option) {
      error = "unknown option '" + a + "' (see --help)";
      return false;
    }
    std::string v;
    if (option->value) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      v = argv[++i];
      if (option->needsNonEmpty && v.empty()) {
        error = a + " needs " + option->needsNonEmpty;
        return false;
      }
    }
    if (!option->read(v, o)) {
      error = a + " needs " + option->needs + ", not '" + v + "'";
      return false;
    }
    given.insert(option->name);
  }
  const auto gave = [&](const char* name) { return given.count(name) > 0; };
  if (gave("--seconds") && gave("--frames")) return (error = "give --seconds or --frames, not both"), false;
  if (o.screenshotEvery > 0 && o.screenshotFolder.empty()) return (error = "--screenshot-every needs --out DIR"), false;
  if (o.FrameCount() < 1) return (error = "the run must last at least one frame"), false;
  if (gave("--jobs") && !o.manySeeds()) return (error = "--jobs needs --seeds A-B"), false;
  if (o.manySeeds()) {
    if (gave("--seed")) return (error = "give --seed or --seeds, not both"), false;
    if (o.traceFile.empty() || o.traceFile == "-")
      return (error = "--seeds needs --trace DIR, the traces' folder"), false;
    // Each run has a fresh preferences folder of its own, and nothing else it writes.
    for (const auto& [on, name] :
         {std::pair{!o.prefsFolder.empty(), "--prefs"}, std::pair{o.screenshotEvery > 0, "--screenshot-every"},
          std::pair{!o.audioFile.empty(), "--audio-out"}, std::pair{o.bench, "--bench"},
          std::pair{o.realtime, "--realtime"}})
      if (on) return (error = std::string(name) + " runs one seed: it does not go with --seeds"), false;
  }
  if (o.bench) o.bot = true;
  if (!o.playRunFile.empty() && (o.bot || !o.scriptFile.empty()))
    return (error = "--play-run plays the record's own touches: no --bot, --script or --bench"), false;
  return true;
}

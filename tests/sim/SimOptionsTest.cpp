// The simulator's command line: every bad option and malformed script is one clear line on
// standard error and a non-zero exit; --help names every option; the outputs land where asked.
#ifdef FLAREWISP_SIM_BINARY
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>

#include "sim/SimProcess.h"

namespace {

// Runs the simulator with many command lines and checks its exit code, both output streams and the
// files it writes. Two tables feed the parameterised tests of refusals: one holds bad command
// lines, the other malformed touch scripts, and each entry carries a word that the single error
// line must contain. The remaining tests give valid options and look at the help text, the trace,
// screenshots, inspected fields, the sound mix and the benchmark report. Tests that write files
// make their own SimFolder, so they share no state.
struct BadCall {
  std::vector<std::string> args;
  /// A word the error must contain.
  const char* mentions;
};

// Counts newline characters, so an error line must end in a newline to count as one.
int LineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class SimBadOptionTest : public ::testing::TestWithParam<BadCall> {};

TEST_P(SimBadOptionTest, OneLineErrorAndNonZeroExit) {
  SimResult r = RunSim(GetParam().args);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(LineCount(r.err), 1) << r.err;
  EXPECT_NE(r.err.find(GetParam().mentions), std::string::npos) << r.err;
  // Standard output can carry the trace, so an error must not put anything there.
  EXPECT_TRUE(r.out.empty()) << r.out;
}

// The expected word tells which check refused the call. For a missing partner it names the
// partner: "--screenshot-every 5" alone must mention "--out". The cases with an unwritable path
// add "--frames 1", which keeps the run short should the path be accepted. No name function is
// given, so cases are numbered by position, and inserting one renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Options, SimBadOptionTest,
    ::testing::Values(
        BadCall{{"--frobnicate"}, "--frobnicate"}, BadCall{{"--seed"}, "--seed"}, BadCall{{"--seed", "0"}, "--seed"},
        BadCall{{"--seed", "12abc"}, "--seed"}, BadCall{{"--fps", "0"}, "--fps"}, BadCall{{"--fps", "fast"}, "--fps"},
        BadCall{{"--seconds", "-1"}, "--seconds"}, BadCall{{"--frames", "1.5"}, "--frames"},
        BadCall{{"--seconds", "2", "--frames", "9"}, "not both"}, BadCall{{"--screen", "1080"}, "--screen"},
        BadCall{{"--screen", "0x1920"}, "--screen"}, BadCall{{"--ads", "sometimes"}, "--ads"},
        BadCall{{"--sample-every", "-3"}, "--sample-every"}, BadCall{{"--screenshot-every", "5"}, "--out"},
        BadCall{{"--script", "/nonexistent/touches.json"}, "/nonexistent/touches.json"},
        BadCall{{"--trace", "/nonexistent/folder/trace.jsonl", "--frames", "1"}, "trace"},
        BadCall{{"--audio-out"}, "--audio-out"}, BadCall{{"--bot-vision", "xray"}, "--bot-vision"},
        BadCall{{"--bot-reaction", "-5"}, "--bot-reaction"}, BadCall{{"--bot-aim-noise", "1.5"}, "--bot-aim-noise"},
        BadCall{{"--audio-out", "/nonexistent/folder/mix.wav", "--frames", "1"}, "mix.wav"},
        BadCall{{"--seeds", "5-2", "--trace", "/tmp"}, "--seeds"},
        BadCall{{"--seeds", "3", "--trace", "/tmp"}, "--seeds"}, BadCall{{"--seeds", "1-2"}, "--trace DIR"},
        BadCall{{"--jobs", "2"}, "--jobs"}, BadCall{{"--seeds", "1-2", "--jobs", "0", "--trace", "/tmp"}, "--jobs"},
        BadCall{{"--seeds", "1-2", "--seed", "3", "--trace", "/tmp"}, "not both"},
        BadCall{{"--seeds", "1-2", "--trace", "/tmp", "--bench"}, "--bench"}, BadCall{{"--inspect", ""}, "--inspect"}));

struct BadScript {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters and
  // digits.
  const char* name;
  const char* text;
  const char* mentions;
};

class SimBadScriptTest : public ::testing::TestWithParam<BadScript> {};

TEST_P(SimBadScriptTest, IsAClearError) {
  SimFolder dir;
  const std::string script = dir.Write("script.json", GetParam().text);
  // Two frames end well before t = 1 at any usual frame rate, so the unknown tap target there has
  // to be reported when the script is loaded, not when the event falls due.
  SimResult r = RunSim({"--script", script, "--frames", "2"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(LineCount(r.err), 1) << r.err;
  EXPECT_NE(r.err.find(GetParam().mentions), std::string::npos) << r.err;
}

// Events are counted from 0: in TapWithoutTarget the first event is valid and the error must name
// "event 1". The numbers 1e300 and -1e39 are valid JSON and fit a double, but lie beyond a float's
// largest value of about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Scripts, SimBadScriptTest,
    ::testing::Values(
        BadScript{"NotJson", "{\"events\": [", "not valid JSON"},
        BadScript{"NoEvents", "{\"touches\": []}", "\"events\""},
        BadScript{"EventNotObject", "{\"events\": [3]}", "event 0"},
        BadScript{"NoTime", "{\"events\": [{\"type\":\"up\"}]}", "\"t\""},
        BadScript{"NegativeTime", "{\"events\": [{\"t\":-1,\"type\":\"up\"}]}", "\"t\""},
        BadScript{"UnknownType", "{\"events\": [{\"t\":0,\"type\":\"swipe\"}]}", "swipe"},
        BadScript{"DownWithoutY", "{\"events\": [{\"t\":0,\"type\":\"down\",\"x\":5}]}", "\"y\""},
        BadScript{"PositionAsText", "{\"events\": [{\"t\":0,\"type\":\"move\",\"x\":\"5\",\"y\":1}]}", "\"x\""},
        BadScript{"PositionBeyondFloatRange", "{\"events\": [{\"t\":0,\"type\":\"down\",\"x\":1e300,\"y\":5}]}",
                  "range"},
        BadScript{"MoveBeyondFloatRange",
                  "{\"events\": [{\"t\":0,\"type\":\"down\",\"x\":1,\"y\":5},"
                  "{\"t\":0.1,\"type\":\"move\",\"x\":1,\"y\":-1e39}]}",
                  "event 1"},
        BadScript{"TapWithoutTarget", "{\"events\": [{\"t\":0,\"type\":\"up\"},{\"t\":1,\"type\":\"tap\"}]}",
                  "event 1"},
        BadScript{"UnknownTarget", "{\"events\": [{\"t\":1,\"type\":\"tap\",\"target\":\"restrat\"}]}", "restrat"}),
    [](const ::testing::TestParamInfo<BadScript>& info) { return info.param.name; });

TEST(SimHelpTest, ListsEveryOption) {
  SimResult r = RunSim({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  // This list is kept by hand, so a new option is checked only once it is added here.
  for (const char* option :
       {"--seed",   "--seeds",     "--jobs",  "--fps",  "--seconds",    "--frames",       "--screen",
        "--script", "--bot",       "--prefs", "--ads",  "--trace",      "--sample-every", "--screenshot-every",
        "--out",    "--audio-out", "--bench", "--help", "--bot-vision", "--bot-reaction", "--bot-aim-noise",
        "--inspect"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST(SimOutputTest, TraceGoesToStandardOutputWithADash) {
  SimResult r = RunSim({"--frames", "3", "--trace", "-", "--sample-every", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Equal counts of lines and opening braces show that no plain text is mixed into the trace. This
  // holds only for events without nested objects, so "--inspect", whose lines nest a "fields"
  // object, would break the count.
  EXPECT_EQ(LineCount(r.out), static_cast<int>(std::count(r.out.begin(), r.out.end(), '{')));
  EXPECT_NE(r.out.find("\"ev\":\"sample\""), std::string::npos);
  EXPECT_NE(r.out.find("\"ev\":\"end\""), std::string::npos);
}

TEST(SimOutputTest, ScreenshotsArePngFilesEveryKFrames) {
  SimFolder dir;
  const std::string out = (dir.path() / "shots").string();
  SimResult r = RunSim({"--frames", "6", "--screen", "90x160", "--screenshot-every", "3", "--out", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* name : {"frame-000003.png", "frame-000006.png"}) {
    std::ifstream png(std::filesystem::path(out) / name, std::ios::binary);
    // Zeroed first, so a missing or short file compares as a wrong signature instead of reading
    // uninitialised bytes.
    char signature[8] = {};
    png.read(signature, 8);
    // Binary mode above matters here, since the signature contains both line-ending characters.
    EXPECT_EQ(std::string(signature, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << name;
  }
  // Shows that the interval is kept, not merely that frames 3 and 6 are among those written.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(out) / "frame-000004.png"));
}

TEST(SimOutputTest, LookingDoesNotChangeTheGame) {
  // Samples and screenshots only read the scene: the rest of the trace stays the same.
  SimFolder dir;
  const std::vector<std::string> run{"--bot", "--seed", "4", "--seconds", "4", "--screen", "90x160"};
  // Plays the same run with extra options and returns its trace without the lines that looking
  // itself adds. Lines are parsed and dumped again, so the comparison is of their content, not of
  // spacing or key order.
  auto trace = [&](const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> args = run;
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"--trace", dir.File(name)});
    SimResult r = RunSim(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string kept;
    for (const auto& line : ReadTrace(dir.File(name)))
      if (line["ev"] != "sample" && line["ev"] != "fields") kept += line.dump() + "\n";
    return kept;
  };
  const std::string plain = trace("plain.jsonl", {});
  EXPECT_EQ(plain, trace("looked.jsonl",
                         {"--sample-every", "3", "--screenshot-every", "40", "--out", (dir.path() / "shots").string(),
                          "--audio-out", dir.File("mix.wav"), "--inspect", "*"}));
  // Two traces in which nothing happened would also be equal, so a throw is required.
  EXPECT_NE(plain.find("\"launch\""), std::string::npos);
}

TEST(SimOutputTest, InspectionListsAnObjectsFieldsAfterLoadingAndBeforeTheEnd) {
  SimResult r = RunSim({"--frames", "3", "--trace", "-", "--inspect", "Player", "--inspect", "Main Camera"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<nlohmann::json> fields;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const auto parsed = nlohmann::json::parse(line);
    if (parsed["ev"] == "fields") fields.push_back(parsed);
  }
  // The light's body and collider as the content gives them, once after loading, once at the end.
  const std::tuple<const char*, const char*, double> expected[] = {{"Rigidbody2D", "mass", 0.9},
                                                                   {"CircleCollider2D", "colliderRadius", 0.4},
                                                                   {"TrailRenderer", "time", 0.45},
                                                                   {"Camera", "orthographicSize", 5.0}};
  for (const auto& [component, key, value] : expected) {
    SCOPED_TRACE(component);
    std::vector<std::uint64_t> frames;
    for (const auto& line : fields)
      if (line["component"] == component) {
        // The tolerance admits float rounding: 0.9 held as a float is off by about 2.4e-8.
        EXPECT_NEAR(line["fields"][key].get<double>(), value, 1e-6);
        frames.push_back(line["frame"].get<std::uint64_t>());
      }
    // An exact match also rules out duplicates: a second Camera on the inspected objects would
    // give 0, 0, 3, 3.
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{0, 3}));
  }
  for (const auto& line : fields) EXPECT_TRUE(line["object"] == "Player" || line["object"] == "Main Camera") << line;
  // One line per inspection, at the start and at the end, so exactly one of the inspected objects
  // carries this component.
  EXPECT_EQ(std::count_if(fields.begin(), fields.end(), [](const auto& l) { return l["component"] == "GameManager"; }),
            2);
}

TEST(SimOutputTest, TheSoundMixIsAWavFileAsLongAsTheRunAndTheSameEachTime) {
  SimFolder dir;
  auto mix = [&](const std::string& name) {
    SimResult r = RunSim({"--bot", "--seed", "2", "--seconds", "3", "--audio-out", dir.File(name)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(dir.File(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string wav = mix("a.wav");
  // The header takes 44 bytes. Stopping here on a shorter file also keeps the substr calls within
  // range and the subtractions below from wrapping around.
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 4), "WAVE");
  // 16-bit mono at 44.1 kHz: three seconds are 264,600 bytes after the header, and a sound still
  // ringing at the end is heard out (no clip is longer than 1.5 s).
  EXPECT_GE(wav.size() - 44, 3u * 44100 * 2);
  // At 88,200 bytes a second this is 396,900 bytes, or 4.5 seconds: the run's three and the
  // longest clip's 1.5.
  EXPECT_LE(wav.size() - 44, 4u * 44100 * 2 + 44100);
  std::size_t loud = 0;
  for (std::size_t i = 44; i + 1 < wav.size(); i += 2) {
    // Samples are stored low byte first: 0x2C, 0x01 gives 300. Without the unsigned casts, a low
    // byte of 0x80 or more would be sign-extended and overwrite the high byte.
    const auto v =
        static_cast<std::int16_t>(static_cast<unsigned char>(wav[i]) | (static_cast<unsigned char>(wav[i + 1]) << 8));
    // Adds 1 for each sample whose size is over 300, so silence or faint noise does not count.
    loud += std::abs(v) > 300;
  }
  EXPECT_GT(loud, 1000u) << "music and throws are in it";
  // The second mix comes from a separate run into another file, and is compared whole, header
  // included.
  EXPECT_EQ(mix("b.wav"), wav);
}

TEST(SimOutputTest, BenchReportsEveryFigure) {
  SimResult r = RunSim({"--bench", "--seconds", "4", "--seed", "3"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Only the labels are checked, because the timings and memory figures differ between machines
  // and runs.
  for (const char* figure : {"frame cost", "median", "p99", "physics step alone", "frame / physics", "heap allocations",
                             "peak memory", "MiB"})
    EXPECT_NE(r.out.find(figure), std::string::npos) << figure << "\n" << r.out;
}

}  // namespace
#endif  // FLAREWISP_SIM_BINARY

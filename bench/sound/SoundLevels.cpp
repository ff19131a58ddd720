// Writes every clip as the game plays it (at the volume its player uses) to a WAV file, plus the
// music at the bottom and the top of the climb, for measuring the mix with sox (levels.sh).
#include <cstdio>
#include <string>

#include "engine/headless/MixdownAudioOutput.h"
#include "platform/Content.h"

namespace {
struct Level {
  const char* file;
  const char* clip;
  float volume;
};
// The volumes the game plays them at: coin 0.1, throw intensity × 0.75 × strength (full: 1 × 1;
// dim: intensity 0.4 at half strength; a quarter, the least that must stay above the music),
// power-up 0.6, the rest 1; music at its player's 0.38.
const Level kLevels[] = {
    {"coin", "coin", 0.1f},          {"throw-full", "throw", 0.75f},
    {"throw-dim", "throw", 0.15f},   {"throw-quarter", "throw", 0.25f},
    {"death", "death", 1},           {"stage-up", "stage_up", 1},
    {"resurrect", "resurrect", 1},   {"click", "click", 1},
    {"powerup", "powerup", 0.6f},    {"powerup-end", "powerup_end", 0.6f},
    {"high-score", "high_score", 1},
};
constexpr float kMusicVolume = 0.38f;

bool Write(MixdownAudioOutput& mix, const std::string& path) {
  std::string error;
  if (mix.WriteWav(path, error)) return true;
  std::fprintf(stderr, "flarewisp-sound-levels: %s\n", error.c_str());
  return false;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  for (const Level& l : kLevels) {
    MixdownAudioOutput mix([] { return 0.0; }, nullptr);
    AudioClipRef clip = ContentLibrary::Clip(l.clip);
    mix.PlayOneShot(*clip, l.volume);
    if (!Write(mix, folder + "/" + l.file + ".wav")) return 1;
  }
  // The music over one whole loop, its layers at the gains of a calm start and of full speed.
  AudioClipRef asked = ContentLibrary::Clip("music");
  const AudioClip* music = MadeClip(*asked, true);
  for (int top = 0; top < 2; ++top) {
    double t = 0;
    MixdownAudioOutput mix([&t] { return t; }, nullptr);
    int owner = 0;
    mix.StartLoop(&owner, *asked, kMusicVolume);
    for (const AudioLayer& layer : music->layers) mix.SetLoopLayerGain(&owner, layer.name, top ? 1.0f : layer.gain);
    t = music->length();
    mix.RenderUntil(t);
    if (!Write(mix, folder + (top ? "/music-top.wav" : "/music-start.wav"))) return 1;
  }
  return 0;
}

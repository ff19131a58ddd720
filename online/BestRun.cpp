#include "online/BestRun.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "engine/Engine.h"
#include "game/RunRecord.h"
#include "platform/AppServices.h"
#include "scene/RunRecording.h"

namespace {

struct Session {
  std::unique_ptr<RunRecorder> recorder;
  int keptPoints = -1;
  bool suspended = false;
};

std::function<void()>& KeptObserver() {
  static std::function<void()> observer;
  return observer;
}

Session& Current() {
  static Session session;
  return session;
}

std::string KeptPath() {
  const std::string folder = AppServices::DataFolder();
  return folder.empty() ? std::string() : folder + "/" + BestRun::FileName;
}

}  // namespace

namespace BestRun {

void Begin(Engine& engine) {
  Current().recorder = std::make_unique<RunRecorder>(engine);
  Current().keptPoints = -1;
}

void AfterScene(const SceneOptions& options) {
  if (Current().recorder) Current().recorder->AfterScene(options);
}

void End() { Current().recorder.reset(); }

void Suspend(bool suspended) { Current().suspended = suspended; }

void RunEnded(int bestPoints) {
  Session& s = Current();
  if (!s.recorder || s.suspended || bestPoints <= 0 || bestPoints <= s.keptPoints) return;
  // Only a best this session reached has its run here (an older best came from another session).
  const RunRecord record = s.recorder->Take(bestPoints);
  if (record.startHighScore >= bestPoints) return;
  const std::string path = KeptPath();
  if (path.empty()) return;
  std::string error;
  if (!WriteRunRecordFile(path, record, error)) {
    AppServices::Log("the run of the best score was not kept: " + error);
    return;
  }
  s.keptPoints = bestPoints;
  if (KeptObserver()) KeptObserver()();
}

void SetKeptObserver(std::function<void()> observer) { KeptObserver() = std::move(observer); }

std::string EncodedFor(int points) {
  const std::string path = KeptPath();
  if (path.empty()) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  RunRecord record;
  std::string error;
  if (!DecodeRunRecord(bytes.str(), record, error) || record.score != points) return {};
  return Base64Url(bytes.str());
}

std::string Base64Url(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
  } else if (i + 2 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
  }
  return out;
}

}  // namespace BestRun

// What a large reply costs: the work that runs on a worker thread (reading 1 MiB of records,
// decoding the largest accepted picture) and what stays on the main thread (refusing a picture
// from its header, handing a body to a worker). A frame is 16.7 ms; none may exceed 20 ms.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "online/LeaderboardRecords.h"
#include "platform/BackgroundJob.h"
#include "platform/ui/RawImage.h"
#include "support/EncodedPicture.h"

namespace {

/// A top-list reply of about `bytes`, as a sick service might send.
std::string BigReply(std::size_t bytes) {
  nlohmann::json top = {{"data", nlohmann::json::array()}};
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) {
    top["data"].push_back({{"userID", "id" + std::to_string(i)},
                           {"userName", "Player " + std::to_string(i)},
                           {"bestScore", 1000000 - i},
                           {"gamesPlayed", i % 50}});
    if (i % 1000 == 0) text = top.dump();
  }
  return top.dump();
}

std::string Png(int w, int h) { return EncodePicture(w, h, NoisePixels(w, h)); }

void BM_ParseOneMebibyteTopList_Worker(benchmark::State& state) {
  const std::string body = BigReply(1 << 20);
  for (auto _ : state) {
    LeaderboardInfo info;
    benchmark::DoNotOptimize(ParseLeaderboardInfo(body, info));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ParseOneMebibyteTopList_Worker)->Unit(benchmark::kMillisecond);

void BM_DecodeLargestAcceptedPicture_Worker(benchmark::State& state) {
  const std::string png = Png(1024, 1024);
  if (!DecodePicture(png.data(), png.size(), 1024)) state.SkipWithError("the picture does not decode");
  state.counters["encodedKiB"] = static_cast<double>(png.size()) / 1024;
  for (auto _ : state) benchmark::DoNotOptimize(DecodePicture(png.data(), png.size(), 1024));
}
BENCHMARK(BM_DecodeLargestAcceptedPicture_Worker)->Unit(benchmark::kMillisecond);

void BM_RefuseHugePictureByHeader_MainThread(benchmark::State& state) {
  std::string png = Png(1025, 1);
  for (auto _ : state) benchmark::DoNotOptimize(DecodePicture(png.data(), png.size(), 1024));
}
BENCHMARK(BM_RefuseHugePictureByHeader_MainThread)->Unit(benchmark::kMicrosecond);

void BM_HandOneMebibyteToAWorker_MainThread(benchmark::State& state) {
  const std::string body = BigReply(1 << 20);
  for (auto _ : state) {
    state.PauseTiming();
    std::string copy = body;
    state.ResumeTiming();
    auto job = BackgroundJob<bool>::Start([text = std::move(copy)] { return !text.empty(); });
    benchmark::DoNotOptimize(job);
    state.PauseTiming();
    while (!job->IsDone()) {}
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HandOneMebibyteToAWorker_MainThread)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

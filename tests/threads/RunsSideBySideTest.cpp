// Run records re-simulated on threads side by side, as the service's simulator threads do, end
// exactly as each one does alone (ThreadSanitizer runs this file too).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game/RunRecord.h"
#include "scene/RunRecording.h"

namespace {

TEST(RunsSideBySide, RecordsReplayedOnThreadsAtOnceEndAsEachDoesAlone) {
  std::vector<RunRecord> records;
  for (const char* name : {"bot-seed-1-resurrections", "bot-seed-6-no-ads", "bot-seed-2"}) {
    RunRecord record;
    std::string error;
    const auto path = std::filesystem::path(FLAREWISP_SOURCE_DIR) / "tests" / "runs" / (std::string(name) + ".fwrr");
    ASSERT_TRUE(ReadRunRecordFile(path.string(), record, error)) << error;
    records.push_back(std::move(record));
  }
  RunReplayLimits limits;
  limits.anyVersion = true;
  std::vector<RunReplayResult> alone, together(records.size() * 2);
  for (const RunRecord& r : records) alone.push_back(ReplayRunRecord(r, limits));
  {
    // Each record twice, on six threads at once.
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < together.size(); ++i)
      threads.emplace_back([&, i] { together[i] = ReplayRunRecord(records[i % records.size()], limits); });
    for (std::thread& t : threads) t.join();
  }
  for (std::size_t i = 0; i < together.size(); ++i) {
    const RunReplayResult& a = alone[i % records.size()];
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_TRUE(together[i].ok) << together[i].error;
    EXPECT_EQ(together[i].score, a.score) << i;
    EXPECT_EQ(together[i].frames, a.frames) << i;
    EXPECT_EQ(together[i].end, a.end) << i;
  }
}

}  // namespace

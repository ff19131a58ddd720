#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/AppServices.h"
#include "platform/Preferences.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> CorruptCopies(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("prefs.sqlite3.corrupt-") && !name.ends_with("-wal")) found.push_back(entry.path());
  }
  return found;
}

class PreferencesStore : public testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::path(testing::TempDir()) / ("prefs-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(_dir);
    Preferences::Close();
    AppServices::SetLogSink([this](std::string_view line) { _log.emplace_back(line); });
  }
  void TearDown() override {
    Preferences::Close();
    Preferences::SetWriteObserver({});
    AppServices::SetLogSink({});
    fs::remove_all(_dir);
  }
  fs::path File() const { return _dir / Preferences::FileName; }
  bool LogMentions(std::string_view text) const {
    for (const std::string& line : _log)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  fs::path _dir;
  std::vector<std::string> _log;
};

TEST_F(PreferencesStore, MissingKeysGiveTheDefault) {
  for (bool onDisk : {false, true}) {
    SCOPED_TRACE(onDisk ? "file" : "memory");
    if (onDisk) {
      ASSERT_TRUE(Preferences::Open(_dir.string()));
    }
    EXPECT_EQ(Preferences::GetInt("Coins", 0), 0);
    EXPECT_EQ(Preferences::GetInt("MusicOn", 1), 1);
    EXPECT_EQ(Preferences::GetString("UserName", "You"), "You");
    EXPECT_EQ(Preferences::GetString("UserID", ""), "");
    EXPECT_FALSE(Preferences::HasKey("Coins"));
  }
  EXPECT_TRUE(fs::exists(File()));
  EXPECT_EQ(Preferences::Path(), File().string());
}

TEST_F(PreferencesStore, ValuesRoundTripInBothStores) {
  for (bool onDisk : {false, true}) {
    SCOPED_TRACE(onDisk ? "file" : "memory");
    Preferences::Close();
    if (onDisk) {
      ASSERT_TRUE(Preferences::Open(_dir.string()));
    }
    EXPECT_EQ(Preferences::IsOpen(), onDisk);

    for (int value : {0, 1, -1, 123, 2147483647, -2147483647 - 1}) {
      Preferences::SetInt("HighScore", value);
      EXPECT_EQ(Preferences::GetInt("HighScore", 5), value);
    }
    for (const std::string& value :
         std::vector<std::string>{"", "You", "Jos\u00e9 \U0001F600", std::string("nul\0inside", 10)}) {
      Preferences::SetString("UserName", value);
      EXPECT_EQ(Preferences::GetString("UserName", "default"), value);
    }
    EXPECT_TRUE(Preferences::HasKey("HighScore"));
    EXPECT_TRUE(Preferences::HasKey("UserName"));
  }
}

TEST_F(PreferencesStore, IntsAndTextsAreSeparateKinds) {
  ASSERT_TRUE(Preferences::Open(_dir.string()));
  Preferences::SetString("PlayerPalette", "42");
  EXPECT_EQ(Preferences::GetInt("PlayerPalette", -1), -1);
  EXPECT_EQ(Preferences::GetString("PlayerPalette", ""), "42");

  Preferences::SetInt("Coins", 7);
  EXPECT_EQ(Preferences::GetString("Coins", "none"), "none");

  // A write of the other kind replaces the value.
  Preferences::SetInt("PlayerPalette", 3);
  EXPECT_EQ(Preferences::GetInt("PlayerPalette", -1), 3);
  EXPECT_EQ(Preferences::GetString("PlayerPalette", "gone"), "gone");
}

TEST_F(PreferencesStore, ReopeningKeepsEveryValue) {
  ASSERT_TRUE(Preferences::Open(_dir.string()));
  Preferences::SetInt("Coins", 250);
  Preferences::SetInt("Coins", 251);
  Preferences::SetString("UserID", "10222");
  Preferences::Close();
  EXPECT_EQ(Preferences::GetInt("Coins", 0), 0);  // the in-memory store serves while closed

  ASSERT_TRUE(Preferences::Open(_dir.string()));
  EXPECT_EQ(Preferences::GetInt("Coins", 0), 251);
  EXPECT_EQ(Preferences::GetString("UserID", ""), "10222");
}

TEST_F(PreferencesStore, AReadOnlyOpeningServesTheStoredValuesAndWritesNothingBack) {
  ASSERT_TRUE(Preferences::Open(_dir.string()));
  Preferences::SetInt("HighScore", 812);
  Preferences::SetString("Palette", "Ember");
  Preferences::Close();
  const std::string before = ReadAll(File());
  const auto listing = [this] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(_dir)) names.insert(entry.path().filename().string());
    return names;
  };
  const std::set<std::string> found = listing();

  EXPECT_TRUE(Preferences::OpenReadOnly(_dir.string()));
  EXPECT_FALSE(Preferences::IsOpen()) << "no file store is open";
  EXPECT_EQ(Preferences::GetInt("HighScore", 0), 812);
  EXPECT_EQ(Preferences::GetString("Palette", ""), "Ember");
  Preferences::SetInt("HighScore", 900);  // kept in memory for this run
  EXPECT_EQ(Preferences::GetInt("HighScore", 0), 900);
  Preferences::Close();
  EXPECT_EQ(ReadAll(File()), before);
  EXPECT_EQ(listing(), found) << "the folder is left as it was found: no log or index beside the store";

  ASSERT_TRUE(Preferences::Open(_dir.string()));
  EXPECT_EQ(Preferences::GetInt("HighScore", 0), 812);
  Preferences::Close();
  EXPECT_FALSE(Preferences::OpenReadOnly((_dir / "nothing-here").string())) << "no store to read";
  EXPECT_FALSE(fs::exists(_dir / "nothing-here")) << "and none made";
  EXPECT_EQ(Preferences::GetInt("HighScore", 0), 0);
}

TEST_F(PreferencesStore, OpenCreatesMissingFolders) {
  _dir /= "nested/deeper";
  ASSERT_TRUE(Preferences::Open(_dir.string()));
  Preferences::SetInt("LowEffects", 1);
  EXPECT_TRUE(fs::exists(File()));
}

TEST_F(PreferencesStore, KeysAndValuesAreNeverReadAsSql) {
  const std::vector<std::string> keys = {
      "'", "\"",        "a'b\"c", "'; DROP TABLE prefs; --", "Robert'); DELETE FROM prefs; --", "?1", ":key", "%", "_",
      "",  "\u00fcber", "x\ny",   std::string("k\0ey", 4)};
  ASSERT_TRUE(Preferences::Open(_dir.string()));
  for (size_t i = 0; i < keys.size(); ++i) {
    Preferences::SetInt(keys[i], static_cast<int>(i) + 100);
    Preferences::SetString(keys[i] + "#text", keys[i]);
  }
  Preferences::Close();
  ASSERT_TRUE(Preferences::Open(_dir.string()));
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i]);
    EXPECT_EQ(Preferences::GetInt(keys[i], -1), static_cast<int>(i) + 100);
    EXPECT_EQ(Preferences::GetString(keys[i] + "#text", "?"), keys[i]);
  }
  EXPECT_FALSE(Preferences::HasKey("%x"));  // no pattern matching either
  EXPECT_FALSE(Preferences::HasKey("k"));
}

TEST_F(PreferencesStore, WriteObserverSeesEachSuccessfulWrite) {
  std::vector<std::pair<std::string, std::string>> writes;
  Preferences::SetWriteObserver([&](const std::string& key, const std::string& value) {
    // The value is already stored when the observer runs.
    EXPECT_TRUE(Preferences::HasKey(key));
    writes.emplace_back(key, value);
  });
  Preferences::SetInt("Coins", 12);
  Preferences::SetString("PlayerPalette", "Ember");
  Preferences::SetInt("MusicOn", -3);
  Preferences::GetInt("Coins", 0);
  Preferences::HasKey("Coins");
  Preferences::SetWriteObserver({});
  Preferences::SetInt("Coins", 13);
  EXPECT_EQ(writes, (std::vector<std::pair<std::string, std::string>>{
                        {"Coins", "12"}, {"PlayerPalette", "Ember"}, {"MusicOn", "-3"}}));
}

TEST_F(PreferencesStore, GarbageFileIsMovedAsideAndDefaultsServe) {
  fs::create_directories(_dir);
  const std::string garbage(8192, 'Z');
  std::ofstream(File(), std::ios::binary) << garbage;

  ASSERT_TRUE(Preferences::Open(_dir.string()));
  EXPECT_EQ(Preferences::GetInt("Coins", 0), 0);
  EXPECT_FALSE(Preferences::HasKey("Coins"));
  Preferences::SetInt("Coins", 5);  // the fresh store works
  EXPECT_EQ(Preferences::GetInt("Coins", 0), 5);

  const auto copies = CorruptCopies(_dir);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ReadAll(copies[0]), garbage);  // kept for inspection, unchanged
  EXPECT_TRUE(LogMentions(copies[0].filename().string())) << "the move is logged";
}

TEST_F(PreferencesStore, WriteAheadLogOfACorruptFileGoesWithIt) {
  // A stale log left beside a fresh file could be replayed into it; it must move with the file.
  fs::create_directories(_dir);
  std::ofstream(File(), std::ios::binary) << std::string(8192, 'Z');
  std::ofstream(_dir / "prefs.sqlite3-wal", std::ios::binary) << std::string(4096, 'W');
  std::ofstream(_dir / "prefs.sqlite3-shm", std::ios::binary) << std::string(32768, 'S');

  ASSERT_TRUE(Preferences::Open(_dir.string()));
  Preferences::SetInt("Coins", 1);
  EXPECT_EQ(Preferences::GetInt("Coins", 0), 1);
  const auto copies = CorruptCopies(_dir);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ReadAll(copies[0].string() + "-wal"), std::string(4096, 'W'));
}

TEST_F(PreferencesStore, DamagedPagesAreDetectedAtOpen) {
  ASSERT_TRUE(Preferences::Open(_dir.string()));
  for (int i = 0; i < 2000; ++i) Preferences::SetString("key" + std::to_string(i), std::string(40, 'v'));
  Preferences::Close();  // the last connection checkpoints the log into the file
  ASSERT_FALSE(fs::exists(_dir / "prefs.sqlite3-wal"));

  // Keep the header (so the file still opens) and scribble over the pages after it.
  const auto size = fs::file_size(File());
  ASSERT_GT(size, 8192u);
  {
    std::fstream file(File(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(4096);
    const std::string junk(static_cast<size_t>(size) - 4096, '\x5A');
    file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }

  ASSERT_TRUE(Preferences::Open(_dir.string()));
  EXPECT_FALSE(Preferences::HasKey("key1"));
  EXPECT_EQ(CorruptCopies(_dir).size(), 1u);
  EXPECT_TRUE(LogMentions("corrupt-"));
}

TEST_F(PreferencesStore, UnusableFolderFallsBackToMemory) {
  fs::create_directories(_dir);
  std::ofstream(_dir / "plain-file") << "x";
  EXPECT_FALSE(Preferences::Open((_dir / "plain-file").string()));
  EXPECT_FALSE(Preferences::IsOpen());
  EXPECT_FALSE(_log.empty());
  Preferences::SetInt("Coins", 3);
  EXPECT_EQ(Preferences::GetInt("Coins", 0), 3);
}

TEST_F(PreferencesStore, WritesSurviveAKilledProcess) {
  fs::create_directories(_dir);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // No gtest assertions here: the child reports only by what it leaves on disk.
    if (Preferences::Open(_dir.string())) {
      Preferences::SetInt("Coins", 4321);
      Preferences::SetString("UserName", "Killed mid-run");
    }
    ::kill(::getpid(), SIGKILL);
    ::_exit(3);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  ASSERT_TRUE(Preferences::Open(_dir.string()));
  EXPECT_EQ(Preferences::GetInt("Coins", 0), 4321);
  EXPECT_EQ(Preferences::GetString("UserName", "You"), "Killed mid-run");
  EXPECT_TRUE(CorruptCopies(_dir).empty());
}

TEST_F(PreferencesStore, FileUsesWriteAheadLogging) {
  ASSERT_TRUE(Preferences::Open(_dir.string()));
  Preferences::SetInt("GamesPlayed", 1);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode;", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

// Reads are served from memory after the first, but only what was committed: a write the file
// refuses leaves the value it held, and a value written by another connection shows after reopening.
TEST_F(PreferencesStore, ReadsShowOnlyCommittedWrites) {
  ASSERT_TRUE(Preferences::Open(_dir.string()));
  Preferences::SetInt("Coins", 10);
  Preferences::SetString("UserName", "Ada");
  EXPECT_EQ(Preferences::GetInt("Coins", 0), 10);
  EXPECT_FALSE(Preferences::HasKey("Blocked"));

  // Another connection makes the file refuse some writes.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(File().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  for (const char* sql : {"CREATE TRIGGER refuse_insert BEFORE INSERT ON prefs WHEN NEW.key IN ('Blocked', 'Coins') "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                          "CREATE TRIGGER refuse_update BEFORE UPDATE ON prefs WHEN NEW.key IN ('Blocked', 'Coins') "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;"})
    ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);

  Preferences::SetInt("Coins", 11);
  Preferences::SetInt("Blocked", 1);
  Preferences::SetString("UserName", "Grace");
  EXPECT_TRUE(LogMentions("writing \"Coins\" failed"));
  EXPECT_EQ(Preferences::GetInt("Coins", 0), 10) << "the refused write is not reported as stored";
  EXPECT_FALSE(Preferences::HasKey("Blocked"));
  EXPECT_EQ(Preferences::GetInt("Blocked", 7), 7);
  EXPECT_EQ(Preferences::GetString("UserName", ""), "Grace");

  ASSERT_EQ(sqlite3_exec(other, "UPDATE prefs SET value = 'Linus' WHERE key = 'UserName';", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  ASSERT_TRUE(Preferences::Open(_dir.string()));
  EXPECT_EQ(Preferences::GetString("UserName", ""), "Linus");
  EXPECT_EQ(Preferences::GetInt("Coins", 0), 10);
}

// A store the player cannot write is not a corrupt one: nothing is moved aside or overwritten,
// and the game plays on with the values it could read. File modes do not stop root (as CI
// runs): the cases that rely on them are skipped there; a directory standing in for the file or
// for its write-ahead log stops root too.
struct AccessCase {
  const char* name;
  bool needsFileModes;
  /// Makes the stored file unwritable (or unreadable); `undo` puts it back.
  std::function<void(const fs::path& file)> block;
  std::function<void(const fs::path& file)> undo;
  /// The values written before can still be read.
  bool valuesRead;
};

class PreferencesAccess : public PreferencesStore, public testing::WithParamInterface<AccessCase> {};

TEST_P(PreferencesAccess, AStoreThatCannotBeWrittenIsLeftUntouchedAndPlayGoesOn) {
  const AccessCase& c = GetParam();
  if (c.needsFileModes && ::geteuid() == 0) GTEST_SKIP() << "root reads and writes whatever the file modes say";
  ASSERT_TRUE(Preferences::Open(_dir.string()));
  Preferences::SetInt("HighScore", 1245);
  Preferences::SetInt("Coins", 27);
  Preferences::Close();  // checkpoints the log into the file
  c.block(File());
  // The folder's files and the store's bytes; SQLite's own index and log beside a read-only
  // file may appear (empty of changes), nothing else.
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(_dir)) {
      const std::string name = e.path().filename().string();
      if (!name.ends_with("-shm") && !name.ends_with("-wal")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::error_code ec;
    if (fs::is_regular_file(File(), ec)) names.push_back(ReadAll(File()));
    return names;
  };
  const std::vector<std::string> before = listing();

  EXPECT_FALSE(Preferences::Open(_dir.string()));
  EXPECT_TRUE(LogMentions("left it untouched")) << (_log.empty() ? "" : _log.back());
  EXPECT_EQ(Preferences::GetInt("HighScore", 0), c.valuesRead ? 1245 : 0);
  EXPECT_EQ(Preferences::GetInt("Coins", 0), c.valuesRead ? 27 : 0);
  Preferences::SetInt("Coins", c.valuesRead ? 28 : 1);  // play goes on: the coin counts in memory
  EXPECT_EQ(Preferences::GetInt("Coins", 0), c.valuesRead ? 28 : 1);
  Preferences::Close();
  EXPECT_TRUE(CorruptCopies(_dir).empty()) << "nothing was moved aside";
  EXPECT_TRUE(listing() == before) << "the store file is unchanged";

  // Access mended: everything is there as it was.
  c.undo(File());
  ASSERT_TRUE(Preferences::Open(_dir.string()));
  EXPECT_EQ(Preferences::GetInt("HighScore", 0), 1245);
  EXPECT_EQ(Preferences::GetInt("Coins", 0), 27);
}

INSTANTIATE_TEST_SUITE_P(
    Blocked, PreferencesAccess,
    testing::Values(
        AccessCase{"ReadOnlyFile", true, [](const fs::path& f) { fs::permissions(f, fs::perms::owner_read); },
                   [](const fs::path& f) { fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write); }, true},
        AccessCase{"UnreadableFile", true, [](const fs::path& f) { fs::permissions(f, fs::perms::none); },
                   [](const fs::path& f) { fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write); },
                   false},
        AccessCase{"LogPathIsADirectory", false,
                   [](const fs::path& f) { fs::create_directories(fs::path(f.string() + "-wal") / "x"); },
                   [](const fs::path& f) { fs::remove_all(fs::path(f.string() + "-wal")); }, true},
        AccessCase{"FileIsADirectory", false,
                   [](const fs::path& f) {
                     fs::rename(f, fs::path(f.string() + ".kept"));
                     fs::create_directories(f / "x");
                   },
                   [](const fs::path& f) {
                     fs::remove_all(f);
                     fs::rename(fs::path(f.string() + ".kept"), f);
                   },
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

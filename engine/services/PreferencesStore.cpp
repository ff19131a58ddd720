// SQLite-backed implementation of platform/Preferences.h.
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "platform/AppServices.h"
#include "platform/Preferences.h"

namespace {

namespace fs = std::filesystem;

/// Waiting this long for another process's lock beats mistaking a busy file for a broken one.
constexpr int kBusyTimeoutMs = 2000;

/// Untyped value column: SQLite keeps each value's own storage class, which tells ints from texts.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

/// A key's value as last read from or written to the store. `type` is SQLite's storage class,
/// 0 for a key that is absent.
struct Cached {
  int type = 0;
  int number = 0;
  std::string text;
};

struct Store {
  std::mutex mutex;
  DbHandle db;
  std::string path;  ///< empty for the in-memory store
  std::function<void(const std::string&, const std::string&)> observer;
  /// Reads are served from here after the first (some are made every frame). Every write still
  /// commits at once and only a committed one updates its entry; a failed one drops it, so the
  /// next read asks the file again.
  std::unordered_map<std::string, Cached> cache;
  /// The write statement, prepared once per database (a game writes its score as it rises);
  /// finalised before its database closes.
  Statement write;
  sqlite3* writeDb = nullptr;
};

// One per thread: an engine on a thread of its own opens its own (the simulator's parallel runs
// each their folder), and the game's one thread has one.
Store& TheStore() {
  thread_local Store store;
  return store;
}

std::string ErrorText(sqlite3* db, int rc) { return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc); }

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

/// Prepares the schema and checks the file; returns SQLITE_OK or the first failure.
int Prepare(sqlite3* db, bool onDisk) {
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 0);
  int rc = SQLITE_OK;
  if (onDisk) {
    if (sqlite3_db_readonly(db, "main") == 1) return SQLITE_READONLY;
    if ((rc = Exec(db, "PRAGMA journal_mode=WAL;")) != SQLITE_OK) return rc;
    if ((rc = Exec(db, "PRAGMA synchronous=NORMAL;")) != SQLITE_OK) return rc;
  }
  if ((rc = Exec(db, kSchema)) != SQLITE_OK) return rc;
  if (!onDisk) return SQLITE_OK;

  // A damaged page may only show on a later read; check the whole (small) file now.
  sqlite3_stmt* raw = nullptr;
  if ((rc = sqlite3_prepare_v2(db, "PRAGMA quick_check;", -1, &raw, nullptr)) != SQLITE_OK) return rc;
  Statement check(raw);
  rc = sqlite3_step(check.get());
  if (rc != SQLITE_ROW) return rc;
  const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
  if (verdict == nullptr || std::string_view(verdict) != "ok") return SQLITE_CORRUPT;
  return SQLITE_OK;
}

DbHandle OpenMemory() {
  sqlite3* raw = nullptr;
  sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  DbHandle db(raw);
  if (db) Prepare(db.get(), false);
  return db;
}

/// Opens path as a store; on failure returns no handle and sets rc and error.
DbHandle OpenFile(const std::string& path, int& rc, std::string& error) {
  // Judge the header before SQLite sees the file: on closing a file it cannot read, SQLite
  // deletes the write-ahead log, which may hold the latest writes worth keeping with the copy.
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    rc = SQLITE_CANTOPEN;
    error = "it is a directory";
    return nullptr;
  }
  if (fs::exists(path, ec) && fs::file_size(path, ec) > 0) {
    static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with the terminator
    char header[sizeof kMagic] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(header, sizeof header) || !std::equal(header, header + sizeof header, kMagic)) {
      rc = in.is_open() ? SQLITE_NOTADB : SQLITE_CANTOPEN;
      error = in.is_open() ? "not an SQLite database" : "cannot be read";
      return nullptr;
    }
  }

  sqlite3* raw = nullptr;
  rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  DbHandle db(raw);
  if (rc == SQLITE_OK) rc = Prepare(db.get(), true);
  if (rc != SQLITE_OK) {
    error = db && sqlite3_errcode(db.get()) != SQLITE_OK ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc);
    return nullptr;
  }
  return db;
}

/// Failures that say the file's contents are damaged. A file that cannot be opened, read or
/// written (modes, another owner, a read-only disk, a directory in its place) is not among them:
/// it is left as it is.
bool IsCorruptFile(int rc) { return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB || rc == SQLITE_FORMAT; }

/// Copies every value of the file at path into the in-memory store `memory`, opening the file
/// only for reading; returns how many values were read, or -1 when the file could not be read.
int CopyReadable(const std::string& path, sqlite3* memory) {
  // With a write-ahead log beside it (a game running, or one that ended without closing), read
  // only (which sees the log's latest writes); with none, the file alone holds every value and
  // is read as it stands, which makes no log or index beside it (a read-only opening would, and
  // could not remove them). Either falls back on the other when it cannot read.
  std::error_code ec;
  const bool logged = fs::exists(path + "-wal", ec);
  const std::string readOnly = "file:" + path + "?mode=ro", asItStands = "file:" + path + "?immutable=1";
  for (const std::string& uri : logged ? std::array{readOnly, asItStands} : std::array{asItStands, readOnly}) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    DbHandle source(raw);
    if (rc != SQLITE_OK) continue;
    sqlite3_busy_timeout(source.get(), kBusyTimeoutMs);
    sqlite3_stmt* rawRead = nullptr;
    if (sqlite3_prepare_v2(source.get(), "SELECT key, value FROM prefs;", -1, &rawRead, nullptr) != SQLITE_OK) continue;
    Statement read(rawRead);
    sqlite3_stmt* rawWrite = nullptr;
    if (sqlite3_prepare_v2(memory, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2);", -1, &rawWrite,
                           nullptr) != SQLITE_OK)
      return -1;
    Statement write(rawWrite);
    int copied = 0;
    while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
      sqlite3_reset(write.get());
      sqlite3_bind_value(write.get(), 1, sqlite3_column_value(read.get(), 0));
      sqlite3_bind_value(write.get(), 2, sqlite3_column_value(read.get(), 1));
      if (sqlite3_step(write.get()) == SQLITE_DONE) ++copied;
    }
    if (rc == SQLITE_DONE) return copied;
    Exec(memory, "DELETE FROM prefs;");
  }
  return -1;
}

/// Moves the store file and its write-ahead log aside; returns the new name, or none on failure.
/// The log must go too: a stale one could otherwise be replayed into the fresh file.
std::optional<std::string> MoveAside(const std::string& path) {
  const auto now = std::chrono::system_clock::now();
  const std::string stamp = fmt::format("{:%Y%m%dT%H%M%SZ}", fmt::gmtime(std::chrono::system_clock::to_time_t(now)));
  std::string target = path + ".corrupt-" + stamp;
  std::error_code ec;
  for (int n = 2; fs::exists(target, ec); ++n) target = path + ".corrupt-" + stamp + "-" + std::to_string(n);

  fs::rename(path, target, ec);
  if (ec) return std::nullopt;
  if (fs::exists(path + "-wal", ec)) fs::rename(path + "-wal", target + "-wal", ec);
  fs::remove(path + "-shm", ec);
  return target;
}

/// Runs one statement with the key (and value) bound; returns the step's result code.
template <typename Bind, typename Row>
int Run(sqlite3* db, const char* sql, const std::string& key, Bind bind, Row row) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  if (rc != SQLITE_OK) return rc;
  Statement stmt(raw);
  sqlite3_bind_text(stmt.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  bind(stmt.get());
  rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) row(stmt.get());
  return rc;
}

sqlite3* Db(Store& store) {
  if (!store.db) store.db = OpenMemory();
  return store.db.get();
}

void Write(const std::string& key, const std::string& valueText, const std::function<void(sqlite3_stmt*)>& bind,
           Cached stored) {
  Store& store = TheStore();
  std::function<void(const std::string&, const std::string&)> observer;
  {
    std::lock_guard lock(store.mutex);
    sqlite3* db = Db(store);
    if (db == nullptr) return;
    int rc = SQLITE_OK;
    if (!store.write || store.writeDb != db) {
      sqlite3_stmt* raw = nullptr;
      rc = sqlite3_prepare_v3(db,
                              "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                              "ON CONFLICT(key) DO UPDATE SET value = excluded.value;",
                              -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
      store.write.reset(raw);
      store.writeDb = rc == SQLITE_OK ? db : nullptr;
    }
    if (rc == SQLITE_OK) {
      sqlite3_stmt* stmt = store.write.get();
      sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      bind(stmt);
      rc = sqlite3_step(stmt);
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    }
    if (rc != SQLITE_DONE) {
      store.cache.erase(key);
      AppServices::Log(fmt::format("Preferences: writing \"{}\" failed: {}", key, ErrorText(db, rc)));
      return;
    }
    store.cache.insert_or_assign(key, std::move(stored));
    observer = store.observer;
  }
  // Outside the lock, so the observer may read the store.
  if (observer) observer(key, valueText);
}

/// Key's value, read from the store on the first ask; null when it could not be read. Call with
/// the store's lock held; the entry stays valid until the next write, Open or Close.
const Cached* Read(Store& store, const std::string& key) {
  if (auto it = store.cache.find(key); it != store.cache.end()) return &it->second;
  sqlite3* db = Db(store);
  if (db == nullptr) return nullptr;
  Cached value;
  const int rc = Run(
      db, "SELECT value FROM prefs WHERE key = ?1;", key, [](sqlite3_stmt*) {},
      [&](sqlite3_stmt* stmt) {
        value.type = sqlite3_column_type(stmt, 0);
        if (value.type == SQLITE_INTEGER) value.number = sqlite3_column_int(stmt, 0);
        if (value.type == SQLITE_TEXT)
          value.text.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                            static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
      });
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    AppServices::Log(fmt::format("Preferences: reading \"{}\" failed: {}", key, ErrorText(db, rc)));
    return nullptr;
  }
  return &store.cache.insert_or_assign(key, std::move(value)).first->second;
}

/// Leaves the store with no database: the write statement goes first (it belongs to the
/// database), then the database, its path and what was read of it.
void Forget(Store& store) {
  store.write.reset();
  store.writeDb = nullptr;
  store.db.reset();
  store.path.clear();
  store.cache.clear();
}

}  // namespace

bool Preferences::Open(const std::string& directory) {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  Forget(store);

  if (!AppServices::CreateDirectories(directory)) {
    AppServices::Log(fmt::format("Preferences: cannot create folder {}; using defaults", directory));
    return false;
  }
  const std::string path = (fs::path(directory) / FileName).string();

  int rc = SQLITE_OK;
  std::string error;
  DbHandle db = OpenFile(path, rc, error);
  std::error_code ec;
  if (!db && IsCorruptFile(rc) && fs::exists(path, ec)) {
    if (auto moved = MoveAside(path)) {
      AppServices::Log(
          fmt::format("Preferences: {} is corrupt: {}; moved it to {} and started with defaults", path, error, *moved));
      db = OpenFile(path, rc, error);
    } else {
      AppServices::Log(fmt::format("Preferences: {} is corrupt: {}; could not move it aside", path, error));
    }
  } else if (!db && (fs::exists(path, ec) || fs::is_symlink(path, ec))) {
    // Readable but not writable (or not even readable): play on with what it holds, in memory,
    // and never write to it or move it. A later launch with the access mended finds it intact.
    DbHandle memory = OpenMemory();
    const int read = memory ? CopyReadable(path, memory.get()) : -1;
    AppServices::Log(
        read >= 0 ? fmt::format("Preferences: cannot write {}: {}; left it untouched and play on with its {} values; "
                                "nothing will be saved",
                                path, error, read)
                  : fmt::format("Preferences: cannot open {}: {}; left it untouched and play on with defaults; nothing "
                                "will be saved",
                                path, error));
    store.db = std::move(memory);
    return false;
  }
  if (!db) {
    AppServices::Log(fmt::format("Preferences: cannot open {}: {}; using defaults", path, error));
    return false;
  }
  store.db = std::move(db);
  store.path = path;
  return true;
}

bool Preferences::OpenReadOnly(const std::string& directory) {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  Forget(store);
  const std::string path = (fs::path(directory) / FileName).string();
  std::error_code ec;
  DbHandle memory = OpenMemory();
  const bool read = memory && fs::is_regular_file(path, ec) && CopyReadable(path, memory.get()) >= 0;
  store.db = std::move(memory);
  return read;
}

void Preferences::Close() {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  Forget(store);
}

namespace {
/// What TakeAway holds of a store.
struct TakenStore {
  DbHandle db;
  std::string path;
  std::unordered_map<std::string, Cached> cache;
};
}  // namespace

std::shared_ptr<void> Preferences::TakeAway() {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  // The write statement is made again for whichever database is open next.
  store.write.reset();
  store.writeDb = nullptr;
  auto taken = std::make_shared<TakenStore>();
  taken->db = std::move(store.db);
  taken->path = std::move(store.path);
  taken->cache = std::move(store.cache);
  Forget(store);
  return taken;
}

void Preferences::GiveBack(std::shared_ptr<void> held) {
  auto* taken = static_cast<TakenStore*>(held.get());
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  Forget(store);
  if (!taken) return;
  store.db = std::move(taken->db);
  store.path = std::move(taken->path);
  store.cache = std::move(taken->cache);
}

bool Preferences::IsOpen() {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  return !store.path.empty();
}

std::string Preferences::Path() {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  return store.path;
}

int Preferences::GetInt(const std::string& key, int defaultValue) {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  const Cached* value = Read(store, key);
  return value && value->type == SQLITE_INTEGER ? value->number : defaultValue;
}

void Preferences::SetInt(const std::string& key, int value) {
  Write(
      key, std::to_string(value), [value](sqlite3_stmt* stmt) { sqlite3_bind_int(stmt, 2, value); },
      Cached{SQLITE_INTEGER, value, {}});
}

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  const Cached* value = Read(store, key);
  return value && value->type == SQLITE_TEXT ? value->text : defaultValue;
}

void Preferences::SetString(const std::string& key, const std::string& value) {
  Write(
      key, value,
      [&value](sqlite3_stmt* stmt) {
        sqlite3_bind_text(stmt, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
      },
      Cached{SQLITE_TEXT, 0, value});
}

bool Preferences::HasKey(const std::string& key) {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  const Cached* value = Read(store, key);
  return value && value->type != 0;
}

void Preferences::SetWriteObserver(std::function<void(const std::string& key, const std::string& valueText)> observer) {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  store.observer = std::move(observer);
}

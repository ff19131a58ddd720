#pragma once
// The persistent preferences store: integers and texts by key, with a default on read.
//
// Backed by SQLite in WAL mode; every write is its own committed transaction, so a crash of the
// process loses nothing already written. Until Open succeeds (and after Close) an in-memory store
// with the same rules serves, so code and tests can run without a folder. The store is the
// calling thread's: each thread that runs an engine opens its own.
#include <functional>
#include <memory>
#include <string>

class Preferences {
 public:
  /// Name of the store file inside the folder given to Open.
  static constexpr const char* FileName = "prefs.sqlite3";

  /// Opens or creates FileName in directory (created if missing). A corrupt file is moved aside
  /// as "prefs.sqlite3.corrupt-<timestamp>", logged, and a fresh store replaces it. A file that
  /// cannot be opened or written (modes, another owner, a directory in its place) is left
  /// untouched: its readable values are copied into the in-memory store, which serves (and takes
  /// the writes) from then on, and Open logs why and returns false. Returns false too, logging
  /// why, when no store file can be made in the folder.
  static bool Open(const std::string& directory);
  /// Copies the values of FileName in directory into the in-memory store, which serves (and
  /// takes the writes) from then on; the file is only read, and nothing is made when it is
  /// missing. False when there was no store to read.
  static bool OpenReadOnly(const std::string& directory);
  /// Closes the file store; an empty in-memory store serves from then on.
  static void Close();
  /// True while a file store is open.
  static bool IsOpen();
  /// The path of the open store file, empty when none is open.
  static std::string Path();

  /// Takes the calling thread's store away whole, as it is (a file store, or the in-memory one
  /// with what it holds, a read-only copy included), and leaves an empty in-memory store serving:
  /// a run nested on the thread keeps values of its own meanwhile. GiveBack drops what served in
  /// between and puts the store taken back.
  static std::shared_ptr<void> TakeAway();
  static void GiveBack(std::shared_ptr<void> store);

  /// The integer under key; defaultValue when absent or stored as text.
  static int GetInt(const std::string& key, int defaultValue);
  static void SetInt(const std::string& key, int value);
  /// The text under key; defaultValue when absent or stored as an integer.
  static std::string GetString(const std::string& key, const std::string& defaultValue);
  static void SetString(const std::string& key, const std::string& value);
  /// True when key holds a value of either kind.
  static bool HasKey(const std::string& key);

  /// Called after every successful write with the key and the value as text (the simulator traces
  /// preference writes). Pass an empty function to remove it.
  static void SetWriteObserver(std::function<void(const std::string& key, const std::string& valueText)> observer);
};

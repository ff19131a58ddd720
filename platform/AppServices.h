#pragma once
// Small application services: the per-user data folder, directories, the log and opening
// addresses in the browser or store.
#include <functional>
#include <string>
#include <string_view>

namespace AppServices {

/// The per-user data folder, without a trailing separator; created on first use.
/// The system's per-user folder when the backend knows one (SDL's preference path), else $XDG_DATA_HOME or
/// ~/.local/share, under "quillforge/FlareWisp". SetDataFolder replaces it.
std::string DataFolder();
/// Overrides the data folder for the calling thread (tests, the simulator's --prefs). An empty
/// text restores the default.
void SetDataFolder(std::string folder);

/// Creates path and its missing parents; true when the directory exists afterwards.
bool CreateDirectories(const std::string& path);
bool DirectoryExists(const std::string& path);
/// The platform's preferred path separator ('/' or '\\').
char PathSeparator();

/// Writes one timestamped line to stderr and passes the message to the log sink, if any.
/// Line breaks in the message are replaced by spaces, so one call is always one line.
void Log(std::string_view message);
/// Receives every logged message (without timestamp). An empty function removes it.
void SetLogSink(std::function<void(std::string_view)> sink);

/// Opens an http or https address in the system's browser or store; other schemes are refused
/// (false) and logged. When a handler is set it is called instead, and its result returned.
bool OpenURL(const std::string& url);
/// Replaces the system opener on the calling thread (headless runs and tests record the
/// address). Empty restores it.
void SetOpenURLHandler(std::function<bool(const std::string& url)> handler);

/// Plays a run record (its bytes), the run of `player` (the name the label over it shows), in the
/// game's window instead of the game, which stands still until the viewer leaves (a tap, Esc, or
/// a moment after the run's end). It starts before the next frame. False when the program shows
/// no runs (headless runs, tests).
bool WatchRun(const std::string& record, const std::string& player);
/// Whether WatchRun can show a run in this program.
bool CanWatchRuns();
/// The program's way of showing runs, on the calling thread (empty: none).
void SetWatchRunHandler(std::function<bool(const std::string& record, const std::string& player)> handler);

}  // namespace AppServices

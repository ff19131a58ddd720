#pragma once
// The data folder in the browser: the page mounts IndexedDB-backed storage at SDL's preference
// path before the program starts; writes land in memory and Flush() copies them to IndexedDB.

namespace WebStorage {

/// Starts copying what changed to IndexedDB (at most one copy runs; a request during one runs
/// another after it).
void Flush();
/// Flushes after every write of the preferences store.
void FlushAfterPreferenceWrites();

}  // namespace WebStorage

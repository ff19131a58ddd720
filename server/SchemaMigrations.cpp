/*
 * Runs the schema steps a database lacks, in list order, and records the version reached; the
 * caller supplies the transaction around it.
 */
#include "server/SchemaMigrations.h"

#include "server/Store.h"

namespace flarewisp::server::SchemaMigrations {

MigrationReport ApplySteps(std::string_view store, int from, const std::vector<Migration>& steps,
                           const std::function<void(const std::string&)>& exec) {
  const int latest = steps.empty() ? 0 : steps.back().version;
  MigrationReport report;
  report.from = report.to = from;
  if (report.from > latest) {
    throw StoreError(std::string(store) + ": schema: the database is at version " + std::to_string(report.from) +
                     ", newer than this program's " + std::to_string(latest) + "; run a newer flarewisp-server");
  }
  for (const Migration& step : steps) {
    // Steps must be sorted by version: from 2, steps 1 and 2 are skipped and 3 runs. When none
    // runs, schema_version is not written.
    if (step.version <= report.to) continue;
    exec(step.sql);
    report.to = step.version;
  }
  if (report.to != report.from) {
    exec("DELETE FROM schema_version");
    exec("INSERT INTO schema_version (version) VALUES (" + std::to_string(report.to) + ")");
  }
  return report;
}

}  // namespace flarewisp::server::SchemaMigrations

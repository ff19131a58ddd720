#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace flarewisp::server {

/// The service's options from a configuration file and the environment, turned into command-line
/// arguments so that one parser checks them all. Later arguments win, so the order
/// file, environment, command line makes the command line the strongest.
///
/// File: one `name = value` per line, `name` an option without its dashes (`listen`, `db`, ...);
/// blank lines and lines starting with `#` are skipped. Flags take true/false (yes/no, 1/0).
/// Environment: FLAREWISP_SERVER_<NAME>, the name upper-cased with `-` as `_`
/// (FLAREWISP_SERVER_LISTEN, FLAREWISP_SERVER_TLS_CERT).
namespace ConfigFile {

/// The option names a file or the environment may set.
const std::vector<std::string>& OptionNames();

/// Arguments from the text of a configuration file; `source` names it in error messages.
std::optional<std::vector<std::string>> ParseText(const std::string& text, const std::string& source,
                                                  std::string& error);

/// Arguments from the file at `path`.
std::optional<std::vector<std::string>> Read(const std::string& path, std::string& error);

/// Arguments from FLAREWISP_SERVER_* variables, looked up through `lookup` (null: not set).
std::optional<std::vector<std::string>> FromEnvironment(const std::function<const char*(const std::string&)>& lookup,
                                                        std::string& error);

/// All arguments in force: the file given by --config (or $FLAREWISP_SERVER_CONFIG), then the
/// environment, then `commandLine` without its --config. A database password inside a --db URL
/// on the command line is refused: any local user can read a command line.
std::optional<std::vector<std::string>> Gather(const std::vector<std::string>& commandLine,
                                               const std::function<const char*(const std::string&)>& lookup,
                                               std::string& error);

/// The password in the file at `path` (first line), for PostgreSQL. The file must not be
/// readable by group or others.
std::optional<std::string> ReadPasswordFile(const std::string& path, std::string& error);

}  // namespace ConfigFile

}  // namespace flarewisp::server

#include "server/ConfigFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace flarewisp::server::ConfigFile {

namespace {

const std::vector<std::string> kFlags = {"social-sandbox"};

bool IsFlag(const std::string& name) { return std::find(kFlags.begin(), kFlags.end(), name) != kFlags.end(); }

bool IsOption(const std::string& name) {
  const auto& names = OptionNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::optional<bool> FlagValue(std::string value) {
  std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
  if (value == "true" || value == "yes" || value == "on" || value == "1") return true;
  if (value == "false" || value == "no" || value == "off" || value == "0") return false;
  return std::nullopt;
}

/// Appends the arguments for one setting; false with `error` when the value does not fit.
bool Append(std::vector<std::string>& args, const std::string& name, const std::string& value, const std::string& where,
            std::string& error) {
  if (IsFlag(name)) {
    const auto on = FlagValue(value);
    if (!on) {
      error = where + ": " + name + " takes true or false";
      return false;
    }
    // A flag switched off in a file or the environment is simply left out.
    if (*on) args.push_back("--" + name);
    return true;
  }
  args.push_back("--" + name);
  args.push_back(value);
  return true;
}

std::string EnvironmentName(const std::string& option) {
  std::string name = "FLAREWISP_SERVER_";
  for (const char c : option) name += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

/// Whether a postgres:// URL carries a password (user:password@host).
bool UrlHasPassword(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos || url.rfind("postgres", 0) != 0) return false;
  const auto at = url.find('@', scheme + 3);
  const auto slash = url.find('/', scheme + 3);
  if (at == std::string::npos || (slash != std::string::npos && slash < at)) return false;
  return url.substr(scheme + 3, at - scheme - 3).find(':') != std::string::npos;
}

}  // namespace

const std::vector<std::string>& OptionNames() {
  static const std::vector<std::string> names = {"listen",
                                                 "tls-cert",
                                                 "tls-key",
                                                 "db",
                                                 "db-password-file",
                                                 "social-sandbox",
                                                 "token-secret-file",
                                                 "token-ttl",
                                                 "insert-rate",
                                                 "insert-burst",
                                                 "read-timeout",
                                                 "write-timeout",
                                                 "threads",
                                                 "keep-alive-requests",
                                                 "web-root",
                                                 "store-threads",
                                                 "insert-address-rate",
                                                 "insert-address-burst",
                                                 "keep-alive-timeout",
                                                 "scores",
                                                 "verify-threads",
                                                 "run-rate",
                                                 "run-burst"};
  return names;
}

std::optional<std::vector<std::string>> ParseText(const std::string& text, const std::string& source,
                                                  std::string& error) {
  std::vector<std::string> args;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::string where = source + ":" + std::to_string(number);
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
      error = where + ": expected name = value";
      return std::nullopt;
    }
    const std::string name = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    if (!IsOption(name)) {
      error = where + ": unknown setting '" + name + "'";
      return std::nullopt;
    }
    if (value.empty()) {
      error = where + ": " + name + " needs a value";
      return std::nullopt;
    }
    if (!Append(args, name, value, where, error)) return std::nullopt;
  }
  return args;
}

std::optional<std::vector<std::string>> Read(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the configuration " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseText(text.str(), path, error);
}

std::optional<std::vector<std::string>> FromEnvironment(const std::function<const char*(const std::string&)>& lookup,
                                                        std::string& error) {
  std::vector<std::string> args;
  for (const std::string& name : OptionNames()) {
    const std::string variable = EnvironmentName(name);
    const char* value = lookup(variable);
    if (!value || !*value) continue;
    if (!Append(args, name, value, variable, error)) return std::nullopt;
  }
  return args;
}

std::optional<std::vector<std::string>> Gather(const std::vector<std::string>& commandLine,
                                               const std::function<const char*(const std::string&)>& lookup,
                                               std::string& error) {
  std::string configPath;
  if (const char* env = lookup("FLAREWISP_SERVER_CONFIG"); env && *env) configPath = env;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < commandLine.size(); ++i) {
    if (commandLine[i] == "--config") {
      if (i + 1 >= commandLine.size() || commandLine[i + 1].empty()) {
        error = "--config needs a value";
        return std::nullopt;
      }
      configPath = commandLine[++i];
      continue;
    }
    if (commandLine[i] == "--db" && i + 1 < commandLine.size() && UrlHasPassword(commandLine[i + 1])) {
      error =
          "keep the database password off the command line, where any local user can read it: "
          "use db-password-file, PGPASSWORD or ~/.pgpass";
      return std::nullopt;
    }
    rest.push_back(commandLine[i]);
  }
  std::vector<std::string> all;
  if (!configPath.empty()) {
    const auto file = Read(configPath, error);
    if (!file) return std::nullopt;
    all = *file;
  }
  const auto environment = FromEnvironment(lookup, error);
  if (!environment) return std::nullopt;
  all.insert(all.end(), environment->begin(), environment->end());
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

std::optional<std::string> ReadPasswordFile(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read the database password file " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || (info.st_mode & 077) != 0) {
    close(fd);
    error = "the database password file " + path + " must not be readable by group or others (chmod 600)";
    return std::nullopt;
  }
  std::string data;
  char buffer[512];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0 && data.size() < 4096)
    data.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  const auto end = data.find_first_of("\r\n");
  if (end != std::string::npos) data.resize(end);
  if (data.empty()) {
    error = "the database password file " + path + " is empty";
    return std::nullopt;
  }
  return data;
}

}  // namespace flarewisp::server::ConfigFile

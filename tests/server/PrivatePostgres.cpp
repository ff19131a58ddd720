#include "PrivatePostgres.h"

#include <pqxx/pqxx>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>

namespace flarewisp::server::test {

namespace {

constexpr std::string_view kExport = "export FLAREWISP_TEST_POSTGRES=";

}  // namespace

std::string PrivatePostgres::Run(const std::string& command) const {
  // Below the ephemeral ports, spread by process so parallel tests rarely meet
  // (the script moves on to the next free port when they do).
  const std::string line = "FLAREWISP_PG_STATE='" + _folder.File("state") +
                           "' FLAREWISP_PG_PORT=" + std::to_string(21000 + getpid() % 8000) +
                           " bash '" FLAREWISP_SOURCE_DIR "/tools/postgres-test-server.sh' " + command + " 2>'" +
                           _folder.File(command + ".log") + "'";
  std::string output;
  if (FILE* pipe = popen(line.c_str(), "r")) {
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
    if (pclose(pipe) != 0) return "";
  }
  return output.empty() ? "ok" : output;
}

PrivatePostgres::PrivatePostgres() {
  const std::string output = Run("start");
  const std::size_t at = output.find(kExport);
  if (at == std::string::npos) {
    // The script's last words say why, for the skip line.
    std::ifstream log(_folder.File("start.log"));
    for (std::string line; std::getline(log, line);)
      if (!line.empty()) _why = line;
    return;
  }
  _url = output.substr(at + kExport.size());
  while (!_url.empty() && (_url.back() == '\n' || _url.back() == '\r')) _url.pop_back();
}

PrivatePostgres::~PrivatePostgres() { Run("stop"); }

bool PrivatePostgres::Restart() { return !_url.empty() && !Run("restart").empty(); }

void PrivatePostgres::ExecAsAdmin(const std::string& sql) const {
  const std::size_t slash = _url.rfind('/');
  pqxx::connection connection(_url.substr(0, slash) + "/postgres");
  pqxx::nontransaction txn(connection);
  txn.exec(sql);
}

}  // namespace flarewisp::server::test

// A private PostgreSQL cluster for the tests of one test program: made with initdb in a
// temporary folder when a test first needs it, reached only through a Unix socket in that
// folder, and stopped and removed when the program ends. Run as root, the cluster belongs
// to the user "nobody" (PostgreSQL refuses to run as root).
//
// Without PostgreSQL installed (scripts/setup.sh installs it) every test that needs it fails
// with a message saying so; none is skipped.
#pragma once

#include <glob.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace brindle::test {

class TPostgresCluster {
 public:
  // The cluster of this program, started on first use. Throws std::runtime_error.
  static TPostgresCluster& Get() {
    static TPostgresCluster cluster;
    return cluster;
  }

  // The connection URI of a new, empty database.
  std::string NewDatabase() {
    const std::string name = "pool" + std::to_string(++databases_);
    PGconn* admin = PQconnectdb(Uri("postgres").c_str());
    const bool connected = PQstatus(admin) == CONNECTION_OK;
    PGresult* result = connected ? PQexec(admin, ("CREATE DATABASE " + name).c_str()) : nullptr;
    const bool created = result != nullptr && PQresultStatus(result) == PGRES_COMMAND_OK;
    const std::string error = PQerrorMessage(admin);
    PQclear(result);
    PQfinish(admin);
    if (!created)
      throw std::runtime_error("cannot create a test database: " + error);
    return Uri(name);
  }

  ~TPostgresCluster() {
    Command(bin_ + "/pg_ctl -D " + folder_ + "/data -m immediate -w stop > /dev/null");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  TPostgresCluster(const TPostgresCluster&) = delete;
  TPostgresCluster& operator=(const TPostgresCluster&) = delete;

 private:
  TPostgresCluster() : bin_(FindPrograms()) {
    char pattern[] = "/tmp/brindle-pg-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
      throw std::runtime_error("cannot make a folder for the test PostgreSQL");
    folder_ = pattern;
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr || chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
        throw std::runtime_error("cannot give " + folder_ + " to the user nobody");
      runAs_ = "runuser -u nobody -- ";
    }
    if (Command(bin_ + "/initdb -D " + folder_ + "/data -U brindle --auth=trust --no-sync" +
                " -E UTF8 --locale=C > " + folder_ + "/initdb.log 2>&1") != 0) {
      throw std::runtime_error("initdb failed; see " + folder_ + "/initdb.log");
    }
    // No TCP port at all: the socket lives in the cluster's own folder.
    std::ofstream(folder_ + "/data/postgresql.conf", std::ios::app)
        << "listen_addresses = ''\nunix_socket_directories = '" << folder_
        << "'\nfsync = off\nsynchronous_commit = off\nfull_page_writes = off\n"
        << "max_connections = 60\nshared_buffers = 16MB\n";
    if (Command(bin_ + "/pg_ctl -D " + folder_ + "/data -l " + folder_ +
                "/server.log -w -t 60 start > /dev/null") != 0) {
      throw std::runtime_error("the test PostgreSQL did not start; see " + folder_ + "/server.log");
    }
  }

  // The folder of initdb and pg_ctl: on the PATH, or Debian's versioned folder.
  static std::string FindPrograms() {
    const std::string initdb = Which("initdb");
    if (!initdb.empty() && !Which("pg_ctl").empty())
      return std::filesystem::path(initdb).parent_path();
    return FindInstalledVersion();
  }

  static std::string FindInstalledVersion() {
    glob_t found{};
    std::vector<std::string> folders;
    if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found) == 0) {
      for (size_t i = 0; i < found.gl_pathc; ++i)
        folders.push_back(std::filesystem::path(found.gl_pathv[i]).parent_path());
    }
    globfree(&found);
    if (folders.empty()) {
      throw std::runtime_error(
          "PostgreSQL is not installed: no initdb on the PATH or in "
          "/usr/lib/postgresql/*/bin (scripts/setup.sh installs the postgresql package)");
    }
    return *std::max_element(folders.begin(), folders.end());
  }

  static std::string Which(const std::string& command) {
    std::string path;
    if (FILE* pipe = popen(("command -v " + command).c_str(), "r")) {
      char line[4096];
      if (fgets(line, sizeof line, pipe) != nullptr)
        path = line;
      pclose(pipe);
    }
    while (!path.empty() && path.back() == '\n')
      path.pop_back();
    return path;
  }

  int Command(const std::string& command) const { return std::system((runAs_ + command).c_str()); }

  std::string Uri(const std::string& database) const {
    return "postgresql://brindle@/" + database + "?host=" + folder_;
  }

  std::string bin_;
  std::string folder_;
  std::string runAs_;
  int databases_ = 0;
};

}  // namespace brindle::test

// End-to-end fixture: the real brindle-share-server on a free loopback port, a knowledge
// base home folder with a plain group "Notes" (group 1) and the sharing group "Shared"
// (group 2), and the client pointed at the server.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/knowledge_base.h"
#include "catalogue/post_store.h"
#include "sharing/http_client.h"
#include "sharing/http_settings.h"
#include "sharing/share_protocol.h"
#include "support/scripted_frontend.h"
#include "support/temp_dir.h"
#include "util/files.h"

extern char** environ;

namespace brindle::test {

// Starts brindle-share-server with `args`; its standard output goes to `outFd`, its standard
// error to `errFd` (-1: kept).
inline pid_t SpawnServer(const std::vector<std::string>& args, int outFd, int errFd = -1) {
  std::vector<std::string> words{BRINDLE_SERVER_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  if (errFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0)
    throw std::runtime_error("cannot start " BRINDLE_SERVER_PATH);
  return pid;
}

inline int WaitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs brindle-share-server with `args` and returns its exit status.
inline int RunServerTool(const std::vector<std::string>& args) {
  const int devNull = open("/dev/null", O_WRONLY);
  const int status = WaitExit(SpawnServer(args, devNull));
  close(devNull);
  return status;
}

// A running brindle-share-server on `db` (a file or a PostgreSQL URI), with `moreArgs`; its
// log (standard error) goes to `logPath` when given. Stopped (SIGTERM) when destroyed.
class TServerProcess {
 public:
  explicit TServerProcess(const std::string& db, const std::vector<std::string>& moreArgs = {},
                          const std::string& logPath = {}) {
    int out[2];
    if (pipe(out) != 0)
      throw std::runtime_error("pipe failed");
    std::vector<std::string> args{"--listen", "127.0.0.1:0", "--db", db};
    args.insert(args.end(), moreArgs.begin(), moreArgs.end());
    const int log =
        logPath.empty() ? -1 : open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_ = SpawnServer(args, out[1], log);
    close(out[1]);
    if (log >= 0)
      close(log);
    // "listening on 127.0.0.1:PORT", within ten seconds.
    std::string line;
    pollfd ready{out[0], POLLIN, 0};
    char c = 0;
    while (line.find('\n') == std::string::npos && poll(&ready, 1, 10000) > 0 &&
           read(out[0], &c, 1) == 1) {
      line += c;
    }
    close(out[0]);
    const size_t colon = line.rfind(':');
    if (!line.starts_with("listening on ") || colon == std::string::npos) {
      Kill();
      throw std::runtime_error("the sharing server did not start: " + line);
    }
    port_ = std::stoi(line.substr(colon + 1));
    baseUrl_ = "http://127.0.0.1:" + std::to_string(port_);
  }
  ~TServerProcess() {
    if (pid_ < 0)
      return;
    kill(pid_, SIGTERM);
    WaitExit(pid_);
  }
  TServerProcess(const TServerProcess&) = delete;
  TServerProcess& operator=(const TServerProcess&) = delete;

  // "http://127.0.0.1:PORT"
  const std::string& BaseUrl() const { return baseUrl_; }
  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  // A value of /proc/PID/status ("VmRSS", "VmHWM") of the server, in kB; -1 when none.
  long long Memory(const std::string& key) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with(key + ":"))
        return std::stoll(line.substr(key.size() + 1));
    }
    return -1;
  }
  // Ends the server at once, as a crash would.
  void Kill() {
    if (pid_ < 0)
      return;
    kill(pid_, SIGKILL);
    WaitExit(pid_);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string baseUrl_;
};

// A fingerprint of the form clients make (23 radix-64 characters) that shows `tag`, which
// holds letters and digits: "FP1" gives "FP1" followed by twenty "_".
inline std::string Fp(const std::string& tag) {
  return tag + std::string(23 - tag.size(), '_');
}

// The lines of a file written with CR LF.
inline std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = ReadBytes(path);
  for (size_t end; (end = text.find("\r\n")) != std::string::npos; text.erase(0, end + 2)) {
    lines.push_back(text.substr(0, end));
  }
  if (!text.empty())
    lines.push_back(text);
  return lines;
}

// Freed memory stays in the sanitizer's quarantine: resident sizes say nothing there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMemoryIsMeasurable = false;
#else
inline constexpr bool kMemoryIsMeasurable = true;
#endif

class TShareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPauses_ = HttpPauses();
    HttpPauses() = THttpPauses{0, 0, 0, 0, 10, 0, 0, 0, 0};
    SetProgramFolder(home.Path());
    setenv("XDG_CONFIG_HOME", (home / "xdg").c_str(), 1);
    WriteBytes(home / "Brindle.ini",
               "[Notes]\r\nFolder=Notes\r\nCategory=\r\n[Shared]\r\nFolder=Shared\r\n"
               "Category=Share\r\n");
  }
  void TearDown() override {
    HttpPauses() = savedPauses_;
    unsetenv("BRINDLE_SHARE_URL");
  }

  // The server on `db`, with alice (batch right, password "secret") and bob (no batch right,
  // password "pw"); the client's BRINDLE_SHARE_URL points at it.
  void StartServer() {
    ASSERT_EQ(RunServerTool({"user", "add", "alice", "secret", "--batch", "--db", db}), 0);
    ASSERT_EQ(RunServerTool({"user", "add", "bob", "pw", "--db", db}), 0);
    server = std::make_unique<TServerProcess>(db);
    setenv("BRINDLE_SHARE_URL", server->BaseUrl().c_str(), 1);
  }

  // Shares a post straight through the protocol, as alice; the server's reply.
  std::string SeedPost(const std::string& title, const std::string& text,
                       const std::string& fingerprint) {
    TScriptedFrontEnd quiet;
    return HttpPost(
        quiet, SharingScriptUrl(""),
        UploadBody("alice", PasswordDigest("secret"), false, "tip_0001", fingerprint, title, text),
        0);
  }

  // Writes a group folder's Index.txt and post files from (name, title, text) triples; a
  // text of "-" writes no post file.
  void WriteGroup(const std::string& folder, const std::vector<std::array<std::string, 3>>& posts) {
    std::string index;
    for (const auto& [name, title, text] : posts) {
      index += name + " : " + title + "\r\n";
      if (text != "-")
        WriteBytes(home / (folder + "/" + name + ".txt"), text);
    }
    WriteBytes(home / (folder + "/Index.txt"), index);
  }

  // A started knowledge base over `frontEnd` on `group`, with alice's credentials.
  std::unique_ptr<TKnowledgeBase> StartKb(int group) {
    auto kb = std::make_unique<TKnowledgeBase>(frontEnd);
    kb->Start(group);
    kb->Settings.ForumUser = "alice";
    kb->Settings.ForumPassword = "secret";
    return kb;
  }

  TTempDir home;
  // The server's database: an SQLite file unless a test chooses PostgreSQL.
  std::string db = home / "share.db";
  TScriptedFrontEnd frontEnd;
  std::unique_ptr<TServerProcess> server;
  // The knowledge base's write lock, for the transfers a test runs without one.
  TWriteLocks locks;
  TLockForWriting lockForWriting = [this] {
    return locks.Acquire(home.Path(), frontEnd, TWriteLocks::kPatience);
  };
  // The post store of the transfers a test runs without a knowledge base: no group current.
  TTopicList noCurrentList{frontEnd};
  TPostStore postStore{frontEnd, noCurrentList, {}};
  // Stop, for the transfers a test runs without a knowledge base: `stopPressed` or the
  // program's end.
  bool stopPressed = false;
  TStopCheck stopRequested = [this] { return stopPressed || frontEnd.EndRequested(); };

 private:
  THttpPauses savedPauses_;
};

}  // namespace brindle::test

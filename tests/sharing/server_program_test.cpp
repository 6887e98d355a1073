// brindle-share-server as its operator meets it: the command line's help and usage errors,
// the log lines of refused uploads, and the SQLite backup command of SHARING-SERVER.md.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>

#include "server/share_store.h"
#include "share_fixture.h"
#include "support/run_cli.h"

namespace brindle::test {
namespace {

TEST(ServerCommandLine, HelpGoesToStandardOutputAndUsageErrorsToStandardError) {
  TTempDir work;
  const struct {
    std::vector<std::string> args;
    int status;
    bool toStdout;  // else standard error
    const char* firstLine;
  } cases[] = {
      {{"--help"}, 0, true, "brindle-share-server: a sharing server for Brindle"},
      {{"--db", work / "share.db", "--help"},
       0,
       true,
       "brindle-share-server: a sharing server for Brindle"},
      {{"--frobnicate"}, 2, false, "brindle-share-server: unknown option --frobnicate"},
      {{"--listen"}, 2, false, "brindle-share-server: --listen needs a value"},
      {{"--listen", "nonsense"}, 2, false, "brindle-share-server: --listen needs HOST:PORT"},
      {{"serve"}, 2, false, "brindle-share-server: unknown command serve"},
      {{"user", "add", "alice"},
       2,
       false,
       "brindle-share-server: user add needs NAME and PASSWORD"},
  };
  for (const auto& c : cases) {
    const TCliRun run = RunProgram(BRINDLE_SERVER_PATH, c.args);
    const std::string what = testing::PrintToString(c.args);
    EXPECT_EQ(run.status, c.status) << what;
    const std::string& shown = c.toStdout ? run.out : run.err;
    EXPECT_EQ(shown.substr(0, shown.find('\n')), c.firstLine) << what;
    EXPECT_NE(shown.find("\nusage: brindle-share-server "), std::string::npos) << what;
    EXPECT_EQ((c.toStdout ? run.err : run.out), "") << what;
  }
}

TEST(ServerCommandLine, ErrorsOfTheWorkExitWithOne) {
  TTempDir work;
  const TCliRun run = RunProgram(BRINDLE_SERVER_PATH,
                                 {"user", "add", "alice", "pw", "--db", work / "missing/share.db"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("brindle-share-server: ")) << run.err;
  EXPECT_EQ(run.out, "");
}

class ServerLogTest : public TShareTest {
 protected:
  void SetUp() override {
    TShareTest::SetUp();
    ASSERT_EQ(RunServerTool({"user", "add", "bob", "pw", "--db", db}), 0);
    server = std::make_unique<TServerProcess>(db, std::vector<std::string>{}, log);
    setenv("BRINDLE_SHARE_URL", server->BaseUrl().c_str(), 1);
  }
  std::string Upload(bool batch, const std::string& fingerprint, const std::string& title,
                     const std::string& text) {
    TScriptedFrontEnd quiet;
    return HttpPost(
        quiet, SharingScriptUrl(""),
        UploadBody("bob", PasswordDigest("pw"), batch, "tip_0001", fingerprint, title, text), 0);
  }
  // The log's lines, once the server has stopped.
  std::vector<std::string> LogLines() {
    server.reset();
    std::vector<std::string> lines;
    std::istringstream in(ReadBytes(log));
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }

  const std::string log = home / "server.log";
};

TEST_F(ServerLogTest, RefusedUploadsAreLoggedWithAddressAccountAndReason) {
  const struct {
    bool batch;
    std::string fingerprint;
    std::string title;
    std::string text;
    const char* reason;  // nullptr: stored, or a duplicate, and not logged
  } cases[] = {
      {true, Fp("A"), "T", "X", "no batch right"},
      {false, Fp("B"), "T", " ", "empty title or text"},
      {false, Fp("C") + "0", "T", "X", "bad fingerprint"},
      {false, Fp("D"), "esc\x1b[2J", "X", "control characters in the title"},
      {false, Fp("E"), "T", "X", nullptr},
      {false, Fp("E"), "T", "X", nullptr},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    const std::string reply = Upload(c.batch, c.fingerprint, c.title, c.text);
    EXPECT_EQ(reply.starts_with("OK=") || reply.starts_with("MSG=Duplicate"), c.reason == nullptr)
        << reply;
    if (c.reason != nullptr)
      expected.push_back("upload refused: account \"bob\" from 127.0.0.1 (" +
                         std::string(c.reason) + ")");
  }
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(lines, expected);
  for (const std::string& line : lines)
    EXPECT_EQ(line.find(PasswordDigest("pw")), std::string::npos) << line;
}

// Ten `user add` started together on a file that does not exist yet: each makes or finds the
// tables and adds its account.
TEST(ServerAccounts, ConcurrentUserAddsOnANewFileAllSucceed) {
  TTempDir home;
  const std::string db = home / "new.db";
  const int devNull = open("/dev/null", O_WRONLY);
  std::vector<pid_t> adds;
  for (int i = 0; i < 10; ++i)
    adds.push_back(
        SpawnServer({"user", "add", "user" + std::to_string(i), "pw", "--db", db}, devNull));
  close(devNull);
  for (size_t i = 0; i < adds.size(); ++i)
    EXPECT_EQ(WaitExit(adds[i]), 0) << i;
  const auto store = server::OpenShareStore(db, 1);
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(store->FindAccount("user" + std::to_string(i))) << i;
}

// The write-ahead log beside an SQLite pool is checkpointed and cut back as posts come: it
// does not grow with the pool (on a small disk it would fill it).
TEST(ServerAccounts, TheSqliteWriteAheadLogStaysSmall) {
  TTempDir home;
  const std::string db = home / "share.db";
  const auto store = server::OpenShareStore(db, 1);
  for (int i = 0; i < 2000; ++i) {
    const std::string tag = "W" + std::to_string(i);
    ASSERT_TRUE(
        store->AddPost({0, "tip_0001", Fp(tag), "T", std::string(5000, 'x') + tag, "alice"}));
  }
  EXPECT_GT(std::filesystem::file_size(db), 10'000'000u);
  EXPECT_LE(std::filesystem::file_size(db + "-wal"), 2'000'000u);
}

// A program on the PATH, "" when there is none.
std::string FindTool(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    if (::access((dir + name).c_str(), X_OK) == 0)
      return dir + name;
  }
  return {};
}

// The groups of the first match of `pattern` in a line of `text`; empty when no line matches.
std::vector<std::string> MatchInLines(const std::string& text, const std::regex& pattern) {
  std::istringstream in(text);
  std::smatch match;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, match, pattern))
      return {match.begin() + 1, match.end()};
  }
  return {};
}

// The backup command of SHARING-SERVER.md runs as the service user, so it must write into a
// folder the unit makes for that user. Run as written, with the unit's state folders moved
// into a temporary folder, on the database of a running server, it makes a copy a server can
// use.
TEST(ServerBackup, DocumentedCommandCopiesTheRunningServersDatabase) {
  if (FindTool("sqlite3").empty())
    GTEST_SKIP() << "sqlite3 is not installed";
  const std::string doc = ReadBytes(BRINDLE_SOURCE_DIR "/docs/SHARING-SERVER.md");
  const std::vector<std::string> backup = MatchInLines(
      doc,
      std::regex(
          R"re(^sudo -u brindle-share (sqlite3 (\S+) "\.backup '(/var/lib/(.+)/[^/]+)'")$)re"));
  ASSERT_EQ(backup.size(), 4u) << "SHARING-SERVER.md has no backup command into /var/lib/";
  std::string command = backup[0];
  const std::string& database = backup[1];
  const std::string& copy = backup[2];
  const std::string& copyFolder = backup[3];

  // The database the unit serves, and a copy in a folder its StateDirectory= makes.
  const std::string unit = ReadBytes(BRINDLE_SOURCE_DIR "/data/brindle-share-server.service");
  EXPECT_NE(unit.find("\nExecStart=/usr/bin/brindle-share-server --listen 127.0.0.1:8080 --db " +
                      database + "\n"),
            std::string::npos)
      << database;
  const std::vector<std::string> made = MatchInLines(unit, std::regex("^StateDirectory=(.*)$"));
  ASSERT_EQ(made.size(), 1u);
  std::istringstream madeWords(made[0]);
  const std::vector<std::string> folders{std::istream_iterator<std::string>(madeWords), {}};
  EXPECT_NE(std::find(folders.begin(), folders.end(), copyFolder), folders.end())
      << copyFolder << " is not one of the unit's StateDirectory= folders";

  TTempDir root;
  const auto moved = [&root](const std::string& path) {
    return root / ("state/" + path.substr(std::string("/var/lib/").size()));
  };
  for (const std::string& folder : folders)
    ASSERT_TRUE(MakeDirPath(root / ("state/" + folder)));
  ASSERT_EQ(RunServerTool({"user", "add", "alice", "secret", "--batch", "--db", moved(database)}),
            0);
  const TServerProcess live(moved(database));
  for (size_t at = command.find("/var/lib/"); at != std::string::npos;
       at = command.find("/var/lib/", at)) {
    command.replace(at, 9, root / "state/");
  }
  const TCliRun run = RunProgram("/bin/sh", {"-c", command});
  ASSERT_EQ(run.status, 0) << command << "\n" << run.err;

  const TCliRun check =
      RunProgram(BRINDLE_SERVER_PATH, {"user", "add", "alice", "x", "--db", moved(copy)});
  EXPECT_EQ(check.out, "updated user alice\n") << check.err;
}

}  // namespace
}  // namespace brindle::test

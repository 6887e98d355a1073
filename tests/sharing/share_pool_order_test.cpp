// Many server processes, one pool: uploads through two processes at once, while a client
// keeps asking for the posts after the last id it holds.
#include <atomic>
#include <latch>
#include <map>
#include <thread>

#include "raw_http.h"
#include "share_engines.h"
#include "share_fixture.h"
#include "util/strtools.h"

namespace brindle::test {
namespace {

// Passed ready-made to both the form bodies and the query strings, so each request carries the
// same MD5 digest.
const std::string kDigest = PasswordDigest("secret");
constexpr const char* kScript = "/brindle/servshare.php";

class SharePoolTest : public TShareTest, public testing::WithParamInterface<TEngine> {
 protected:
  void SetUp() override {
    TShareTest::SetUp();
    db = NewDatabase(GetParam(), home);
    ASSERT_EQ(RunServerTool({"user", "add", "alice", "secret", "--db", db}), 0);
    // Several clients, all on this machine's one address: no request rate limit.
    const std::vector<std::string> unlimited{"--max-requests-per-second", "0"};
    first = std::make_unique<TServerProcess>(db, unlimited);
    second = std::make_unique<TServerProcess>(db, unlimited);
  }

  // Static and free of fixture state, so uploader threads can call it at the same time.
  static std::string Upload(const TServerProcess& server, const std::string& fingerprint) {
    return Exchange(server.Port(), "POST", kScript,
                    UploadBody("alice", kDigest, false, "tip_0001", fingerprint, "Title",
                               "text of " + fingerprint));
  }

  std::unique_ptr<TServerProcess> first;
  std::unique_ptr<TServerProcess> second;
};

// With ids that could commit out of order, the downloader would pass a smaller id before it
// became visible and never see that post.
TEST_P(SharePoolTest, ADownloaderAfterItsLastIdGetsEveryPostOnceWhileFourUpload) {
  constexpr int kUploaders = 4;
  constexpr int kPostsEach = 40;
  std::atomic<int> uploading = kUploaders;
  std::vector<std::string> refused[kUploaders];
  std::vector<std::thread> uploaders;
  for (int u = 0; u < kUploaders; ++u) {
    uploaders.emplace_back([&, u] {
      for (int i = 0; i < kPostsEach; ++i) {
        const std::string fingerprint = Fp("U" + std::to_string(u) + "P" + std::to_string(i));
        const std::string reply = Upload(u % 2 == 0 ? *first : *second, fingerprint);
        if (!reply.starts_with("OK=Shared as S_"))
          refused[u].push_back(fingerprint + ": " + reply);
      }
      --uploading;
    });
  }

  std::map<std::string, int> held;  // fingerprint: times received
  int64_t last = 0;
  std::vector<std::string> problems;
  const auto fetch = [&](const TServerProcess& from) {
    const std::string reply =
        Exchange(from.Port(), "GET",
                 std::string(kScript) + "?&action=getmd5list&bbsid=" + std::to_string(last) +
                     "&count=" + std::to_string(held.size()) + "&user=alice&pass=" + kDigest);
    if (!reply.starts_with("MD5LIST=") || !reply.ends_with("\x01\x02\x03")) {
      problems.push_back(reply);
      return;
    }
    std::string lines = reply.substr(8, reply.size() - 11);
    for (size_t end; (end = lines.find("\r\n")) != std::string::npos; lines.erase(0, end + 2)) {
      const std::string line = lines.substr(0, end);
      const int64_t id = std::stoll(line.substr(line.find(' ') + 1));
      if (id <= last)
        problems.push_back("id " + std::to_string(id) + " after " + std::to_string(last));
      last = id;
      ++held[line.substr(0, line.find(' '))];
    }
  };
  for (int turn = 0; uploading > 0; ++turn)
    fetch(turn % 2 == 0 ? *first : *second);
  for (auto& uploader : uploaders)
    uploader.join();
  fetch(*first);

  for (int u = 0; u < kUploaders; ++u)
    EXPECT_EQ(refused[u], std::vector<std::string>{}) << "uploader " << u;
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_EQ(held.size(), size_t{kUploaders * kPostsEach});
  for (const auto& [fingerprint, times] : held)
    EXPECT_EQ(times, 1) << fingerprint;
  EXPECT_EQ(last, kUploaders * kPostsEach);
}

TEST_P(SharePoolTest, OneFingerprintSentThroughTwoProcessesAtOnceIsStoredOnce) {
  for (int round = 0; round < 10; ++round) {
    const std::string fingerprint = Fp("R" + std::to_string(round));
    // Both threads count down and wait, so neither upload starts before the other thread is ready.
    std::latch start(2);
    std::string replies[2];
    std::thread other([&] {
      start.arrive_and_wait();
      replies[1] = Upload(*second, fingerprint);
    });
    start.arrive_and_wait();
    replies[0] = Upload(*first, fingerprint);
    other.join();

    // Either process may win the race. Sorting puts "MSG=" before "OK=", so the duplicate notice
    // is at index 0 whoever lost.
    std::sort(std::begin(replies), std::end(replies));
    // Round 0 expects S_000001 and round 9 S_000010, so a declined duplicate must not use up an
    // id.
    const std::string name = "S_" + ZeroPad(std::to_string(round + 1), 6);
    EXPECT_EQ(replies[0], "MSG=Duplicate post, shared before as " + name + ".") << round;
    EXPECT_EQ(replies[1], "OK=Shared as " + name) << round;
  }
  const std::string index = Exchange(
      first->Port(), "GET",
      std::string(kScript) + "?&action=getindex&bbsid=0&count=0&user=alice&pass=" + kDigest);
  EXPECT_EQ(index, "INDEXLIST=1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n\x01\x02\x03");
}

INSTANTIATE_TEST_SUITE_P(Engines, SharePoolTest,
                         testing::Values(TEngine::Sqlite, TEngine::Postgres), EngineName);

}  // namespace
}  // namespace brindle::test

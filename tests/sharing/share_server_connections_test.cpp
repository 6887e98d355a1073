// Hostile connections cost the server little: bodies announced or grown past the limit are
// refused without being kept, and connections that are silent or send a byte now and then
// neither hold up other clients nor stay open past the request deadline.
#include <sstream>
#include <thread>

#include "raw_http.h"
#include "share_fixture.h"

namespace brindle::test {
namespace {

const std::string kAlice = "&user=alice&pass=" + PasswordDigest("secret");
const std::string kTooLarge = "ERR=Request too large.";

class ShareConnectionsTest : public TShareTest {
 protected:
  void SetUp() override {
    TShareTest::SetUp();
    StartServer();
  }

  std::string Rights() {
    return Exchange(server->Port(), "GET", "/brindle/servshare.php?&action=checkrights" + kAlice);
  }
};

TEST_F(ShareConnectionsTest, AnnouncedOversizedBodiesAreRefusedBeforeTheyAreRead) {
  const long long before = server->Memory("VmRSS");
  std::vector<TRawConnection> connections;
  for (int i = 0; i < 20; ++i) {
    connections.emplace_back(server->Port());
    ASSERT_TRUE(
        connections.back().Send("POST /brindle/servshare.php HTTP/1.1\r\nHost: x\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: 1073741824\r\n\r\n&action=postnew"));
  }
  for (auto& connection : connections) {
    // Answered at once and closed: the server waits for none of the gigabyte.
    EXPECT_EQ(ReplyBody(connection.ReadToEnd()), kTooLarge);
  }
  EXPECT_LT(server->Memory("VmHWM") - before, 100 * 1024) << "kB held at the peak";
  // A body just at the limit is still read.
  const std::string body = "&action=none&pad=" + std::string(32 * 1024 * 1024 - 17, 'x');
  EXPECT_EQ(Exchange(server->Port(), "POST", "/brindle/servshare.php", body),
            "ERR=Unknown action.");
  EXPECT_EQ(Rights(), "BAT=YES");
}

// Chunks carry no announced length: the body of a logged-in user is cut off where it passes
// the limit, and its memory goes back when the request ends.
TEST_F(ShareConnectionsTest, ABodyThatGrowsPastTheLimitIsCutOffAndItsMemoryReturns) {
  const long long before = server->Memory("VmRSS");
  const std::string start = "&action=postnew" + kAlice + "&newtext=";
  const std::string chunk = std::string("100000\r\n") + std::string(1 << 20, 'x') + "\r\n";
  for (int request = 0; request < 4; ++request) {
    TRawConnection connection(server->Port());
    std::ostringstream size;
    size << std::hex << start.size();
    ASSERT_TRUE(connection.Send(
        "POST /brindle/servshare.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
        size.str() + "\r\n" + start + "\r\n"));
    // Sends until the server answers (at 32 MiB), or gives up at 64 MiB.
    for (int sent = 0; sent < 64 && !connection.ReadableNow(); ++sent)
      connection.Send(chunk);
    EXPECT_EQ(ReplyBody(connection.ReadToEnd()), kTooLarge) << request;
  }
  EXPECT_EQ(Rights(), "BAT=YES");
  if (kMemoryIsMeasurable) {
    EXPECT_LT(server->Memory("VmRSS") - before, 16 * 1024) << "kB still held";
  }
}

// 300 silent connections and 50 that send a byte of their request now and then, all open
// while other requests are answered; the slow ones are closed at the request deadline.
TEST_F(ShareConnectionsTest, IdleAndSlowConnectionsDoNotHoldUpOthers) {
  // All from one address here: its own limit is raised, so that only the cost of the
  // connections is tested.
  server = std::make_unique<TServerProcess>(
      db, std::vector<std::string>{"--max-connections-per-address", "1000"});
  std::vector<TRawConnection> idle;
  for (int i = 0; i < 300; ++i)
    idle.emplace_back(server->Port());
  std::vector<TRawConnection> slow;
  for (int i = 0; i < 50; ++i)
    slow.emplace_back(server->Port());
  const std::string head = "GET /brindle/servshare.php?&action=checkrights" + kAlice +
                           " HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(2000, 'p');
  std::atomic<bool> trickling = true;
  std::thread trickler([&] {
    for (size_t at = 0; trickling && at < head.size(); ++at) {
      for (auto& connection : slow)
        connection.Send(head.substr(at, 1));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(Rights(), "BAT=YES") << i;
  int closedEarly = 0;
  for (auto& connection : idle)
    closedEarly += connection.ClosedByServer() ? 1 : 0;
  for (auto& connection : slow)
    closedEarly += connection.ClosedByServer() ? 1 : 0;
  EXPECT_EQ(closedEarly, 0) << "connections given up on before the requests were answered";

  // The slow ones never finish their head: the server ends them at its deadline.
  for (auto& connection : slow)
    EXPECT_EQ(connection.ReadToEnd(), "");
  trickling = false;
  trickler.join();
  for (auto& connection : slow)
    EXPECT_TRUE(connection.ClosedByServer());
}

TEST_F(ShareConnectionsTest, OnlyTheScriptAndItsMethodsAreServed) {
  TRawConnection other(server->Port());
  other.Send("GET /index.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(other.ReadToEnd().starts_with("HTTP/1.1 404 "));
  TRawConnection put(server->Port());
  put.Send("PUT /brindle/servshare.php HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
  EXPECT_TRUE(put.ReadToEnd().starts_with("HTTP/1.1 405 "));
  TRawConnection garbage(server->Port());
  garbage.Send(std::string("\x16\x03\x01\x00\xff\x01garbage\r\n\r\n", 18));
  EXPECT_TRUE(garbage.ReadToEnd().starts_with("HTTP/1.1 400 "));
  EXPECT_EQ(Rights(), "BAT=YES");
}

}  // namespace
}  // namespace brindle::test

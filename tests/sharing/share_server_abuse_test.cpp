// One abusive client does not deny the server to others: requests read two ways are refused,
// bodies without a login are not kept, and one address's connections and requests are
// bounded.
#include <sys/resource.h>

#include <optional>
#include <thread>

#include "raw_http.h"
#include "share_fixture.h"

namespace brindle::test {
namespace {

const std::string kEnd = "\x01\x02\x03";
const std::string kAlice = "&user=alice&pass=" + PasswordDigest("secret");
// Another client, on another loopback address.
const char* const kOther = "127.0.0.2";

class ShareAbuseTest : public TShareTest {
 protected:
  void SetUp() override {
    TShareTest::SetUp();
    StartServer();
  }

  std::string Rights(const char* from = nullptr) {
    return Exchange(server->Port(), "GET", "/brindle/servshare.php?&action=checkrights" + kAlice,
                    {}, from);
  }
};

// An upload hidden in a request that a proxy and the server could read two ways.
const std::string kHidden =
    "POST /brindle/servshare.php HTTP/1.1\r\nHost: x\r\n"
    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 91\r\n\r\n"
    "&action=postnew&user=alice&pass=" +
    PasswordDigest("secret") + "&newmd5=" + Fp("SMUGGLED") + "&newtitle=T&newtext=X";

TEST_F(ShareAbuseTest, HeadsReadTwoWaysAreRefusedAndClosed) {
  const std::string get = "GET /brindle/servshare.php?&action=checkrights" + kAlice;
  const struct {
    std::string request;
    std::string status;
  } cases[] = {
      {"POST /brindle/servshare.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: xchunked\r\n"
       "Content-Length: 0\r\n\r\n" +
           kHidden,
       "400"},
      {"POST /brindle/servshare.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
       "Content-Length: 5\r\n\r\n0\r\n\r\n" +
           kHidden,
       "400"},
      {"POST /brindle/servshare.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: xchunked\r\n\r\n" +
           kHidden,
       "501"},
      {"POST /brindle/servshare.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, "
       "chunked\r\n\r\n" +
           kHidden,
       "501"},
      {get + " HTTP/1.1\r\nHost: x\r\nX-Folded: a\r\n b\r\n\r\n" + kHidden, "400"},
      {get + " HTTP/1.1\r\nHost: x\r\nX-Folded: a\r\n\tb\r\n\r\n" + kHidden, "400"},
      {get + " HTTP/1.1\nHost: x\n\n" + kHidden, "400"},
      {get + " HTTP/1.1\r\nHost: x\rX: y\r\n\r\n" + kHidden, "400"},
      {get + " HTTP/1.1\r\nHost : x\r\n\r\n" + kHidden, "400"},
      {get + " HTTP/1.1\r\nHost: x\r\nno colon here\r\n\r\n" + kHidden, "400"},
      {get + " HTTP/1.1\r\nHost: x\r\nX: a" + std::string(1, '\0') + "b\r\n\r\n" + kHidden, "400"},
      {std::string("\x16\x03\x01\x00\xff\x01garbage\r\n\r\n", 18) + kHidden, "400"},
      {get + " HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(20000, 'p') + "\r\n\r\n" + kHidden,
       "431"},
  };
  for (const auto& c : cases) {
    TRawConnection connection(server->Port());
    connection.Send(c.request);
    const std::string reply = connection.ReadToEnd(10);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 " + c.status + " "))
        << testing::PrintToString(c.request.substr(0, 120)) << "\n"
        << reply;
    // Only the one reply: the hidden request is never answered, and the connection closes.
    EXPECT_EQ(reply.find("HTTP/1.1", 1), std::string::npos) << reply;
    EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
  }
  EXPECT_EQ(Exchange(server->Port(), "GET",
                     "/brindle/servshare.php?&action=getindex&bbsid=0&count=0" + kAlice),
            "INDEXLIST=" + kEnd);
  // A proper request on a kept-alive connection still gets its answer.
  TRawConnection kept(server->Port());
  kept.Send(get + " HTTP/1.1\r\nHost: x\r\n\r\n" + get +
            " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  const std::string both = kept.ReadToEnd(10);
  EXPECT_NE(both.find("BAT=YES"), both.rfind("BAT=YES")) << both;
}

// 30 bodies just under the limit that name no account: each is answered once its first
// part has come, and none is kept.
TEST_F(ShareAbuseTest, BodiesWithoutALoginAreNotKept) {
  const long long before = server->Memory("VmHWM");
  const size_t length = 32 * 1024 * 1024 - 1000;
  std::vector<std::string> replies(30);
  std::vector<std::thread> senders;
  for (size_t i = 0; i < replies.size(); ++i) {
    senders.emplace_back([&, i] {
      TRawConnection connection(server->Port());
      const std::string piece(1 << 20, 'x');
      bool sending = connection.Send(
          "POST /brindle/servshare.php HTTP/1.1\r\nHost: x\r\n"
          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
          std::to_string(length) + "\r\n\r\n&action=postnew&newtext=");
      for (size_t sent = 0; sending && sent + piece.size() < length && !connection.ReadableNow();
           sent += piece.size()) {
        sending = connection.Send(piece);
      }
      replies[i] = ReplyBody(connection.ReadToEnd(20));
    });
  }
  for (auto& sender : senders)
    sender.join();
  for (const std::string& reply : replies)
    EXPECT_EQ(reply, "ERR=Wrong user name or password.");
  if (kMemoryIsMeasurable) {
    EXPECT_LT(server->Memory("VmHWM") - before, 40 * 1024) << "kB held at the peak";
  }
  EXPECT_EQ(Rights(), "BAT=YES");
}

// Each request of a kept-alive connection shows its own login before its body is read.
TEST_F(ShareAbuseTest, EveryRequestOfAConnectionIsLoggedInBeforeItsBody) {
  const auto head = [](size_t length) {
    return "POST /brindle/servshare.php HTTP/1.1\r\nHost: x\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(length) + "\r\n\r\n";
  };
  const std::string upload = UploadBody("alice", PasswordDigest("secret"), false, "tip_0001",
                                        Fp("BIG"), "T", std::string(1 << 20, 'x'));
  TRawConnection connection(server->Port());
  ASSERT_TRUE(connection.Send(head(upload.size()) + upload));
  const std::string anonymous = "&action=postnew&newtext=" + std::string(1 << 20, 'y');
  // Only the start of a body of 20 MB: it is answered without the rest.
  connection.Send(head(20 << 20) + anonymous);
  const std::string replies = connection.ReadToEnd(20);
  EXPECT_NE(replies.find("OK=Shared as S_000001"), std::string::npos) << replies;
  EXPECT_NE(replies.find("ERR=Wrong user name or password."), std::string::npos) << replies;
}

// One address holding many connections, near the server's descriptor limit, leaves other
// addresses served; its connections past its limit are told why.
TEST_F(ShareAbuseTest, OneAddressHoldingConnectionsLeavesOthersServed) {
  const rlimit few{300, 300};
  ASSERT_EQ(prlimit(server->Pid(), RLIMIT_NOFILE, &few, nullptr), 0);
  std::vector<std::optional<TRawConnection>> held;
  for (int i = 0; i < 400; ++i)
    held.emplace_back(std::in_place, server->Port(), kOther);
  // Accepted in order: the first 64 are held, the others answered and closed.
  for (size_t i = 64; i < held.size(); ++i) {
    EXPECT_EQ(ReplyBody(held[i]->ReadToEnd()), "ERR=Too many connections from your address.") << i;
    held[i].reset();
  }
  for (size_t i = 0; i < 64; ++i)
    EXPECT_FALSE(held[i]->ClosedByServer()) << i;
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(Rights(), "BAT=YES") << i;
}

TEST_F(ShareAbuseTest, OneAddressSendingTooFastIsSlowedAlone) {
  server = std::make_unique<TServerProcess>(
      db, std::vector<std::string>{"--max-requests-per-second", "1"});
  int slowed = 0;
  for (int i = 0; i < 30; ++i) {
    const std::string reply = Rights(kOther);
    slowed += reply == "ERR=Too many requests from your address, please try again later." ? 1 : 0;
  }
  EXPECT_GE(slowed, 15);
  EXPECT_EQ(Rights(), "BAT=YES");
}

}  // namespace
}  // namespace brindle::test

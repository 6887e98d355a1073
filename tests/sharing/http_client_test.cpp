/*
 * Checks the HTTP client against a canned local server: what goes out on the wire, which replies
 * count as failures, which message the user sees, and how a request that hangs is ended. HttpGet
 * and HttpPost make one request and report failures through the front end, while a THttpSession
 * used directly keeps most failures quiet and leaves the reply in Text. While a request waits, the
 * front end's pending-events callback runs, and several tests use it to end the program or to
 * start a nested request. Pauses and deadlines are shared program-wide, so the fixture swaps them
 * for each test and puts them back.
 */
#include "sharing/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sharing/http_session.h"
#include "sharing/http_settings.h"
#include "support/canned_server.h"
#include "support/scripted_frontend.h"
#include "util/codepage.h"

namespace brindle {
namespace {

using test::HttpResponse;
using test::TCannedServer;
using test::TScriptedFrontEnd;

// Requests without the fixed pauses, so that the tests stay quick.
class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // HttpPauses() returns a reference to shared settings, so the old values are kept here for
    // TearDown; otherwise the short pauses would leak into later tests.
    saved_ = HttpPauses();
    HttpPauses() = THttpPauses{0, 0, 0, 0, 10, 0, 0, 0, 0};
  }
  // Also undoes the deadlines that a test body sets for itself, as DeadlinesEndAStalledRequest
  // does.
  void TearDown() override { HttpPauses() = saved_; }

  TScriptedFrontEnd frontEnd;

 private:
  THttpPauses saved_;
};

// A port on which nothing listens (the canned server's, after it stopped).
int ClosedPort() {
  // The server is a local, so it is destroyed on return, after its port number has been read; a
  // connection to that port is then refused.
  TCannedServer server([](const std::string&) { return std::string(); });
  return server.Port();
}

TEST(EncodeFormFields, EncodesValuesAndKeepsKeys) {
  // Each pair is written with a leading "&", the first one too, so the result can be appended to a
  // URL or sent as a body.
  EXPECT_EQ(EncodeFormFields({"action", "postnew", "user", "a b"}, true),
            "&action=postnew&user=a+b");
  // The "&" in the key stays as it is, while in the value a blank becomes "+" and other special
  // bytes become lowercase hex, such as 0xE9 to %e9.
  EXPECT_EQ(EncodeFormFields({"k&", "a b&c/\xe9"}, true), "&k&=a+b%26c%2f%e9");
  EXPECT_EQ(EncodeFormFields({"user", "a b"}, false), "&user=a b");
  EXPECT_EQ(EncodeFormFields({}, true), "");
}

TEST(IsNotFoundPage, ReadsTheTitleOfAnHtmlPage) {
  // Pushes the title to offset 606, past the 512 bytes that are looked at.
  const std::string padding(600, ' ');
  const struct {
    std::string chunk;
    bool notFound;
  } cases[] = {
      {"<html><head><title>404 Not Found</title></head>", true},
      {"<HTML><TITLE>Page not found</TITLE>", true},
      {"<html><title>The page cannot be displayed</title>", true},
      {"<html><title>" + FromUtf8("页面未找到") + "</title>", true},
      {"<html><title>" + FromUtf8("找不到网页") + "</title>", true},
      {"<html><title>" + FromUtf8("没有找到") + "</title>", true},
      // The searches in the title are exact: "Not Found" alone is not caught.
      {"<html><title>Not Found</title>", false},
      {"<html><title>Welcome</title><body>404</body>", false},
      {"<title>404</title>", false},                       // no "<html"
      {"<html><body>404 not found</body>", false},         // no title
      {"<html>" + padding + "<title>404</title>", false},  // title beyond 512 bytes
      {"<html><title>404", true},  // no closing mark: to the end of the 512 bytes
      {"MD5LIST=404 not found", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsNotFoundPage(c.chunk), c.notFound) << c.chunk;
}

TEST(HttpHeaders, BlocksEndWithAnEmptyLine) {
  // Both blocks carry their own closing empty line, so a caller must not add headers after them.
  EXPECT_EQ(GetHeaderBlock(),
            "Accept: */*\r\nContent-type: application/x-www-form-urlencoded\r\n"
            "Accept-Language: en-us\r\nUser-Agent: " +
                std::string(AgentName) + "\r\nConnection: Close\r\n\r\n");
  EXPECT_EQ(FormHeaderBlock(12),
            "Accept: */*\r\nContent-type: application/x-www-form-urlencoded\r\n"
            "Content-length: 12\r\nConnection: close\r\n\r\n");
}

TEST(IsLoopbackHost, KnowsTheLoopbackNames) {
  // Letter case, a port and a user part before "@" make no difference, and any 127.x.x.x address
  // counts.
  for (const char* host : {"localhost", "LocalHost:8080", "127.0.0.1", "127.1.2.3:80", "[::1]",
                           "[::1]:8080", "user@127.0.0.1:1"}) {
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  }
  // The whole name has to match: "localhost.x" merely begins like a loopback name, and an empty
  // host is not one.
  for (const char* host : {"example.org", "128.0.0.1", "10.0.0.1:80", "", "[::2]", "localhost.x"}) {
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
  }
}

TEST_F(HttpTest, GetReturnsTheBodyAndSendsTheHeaderBlock) {
  TCannedServer server(
      [](const std::string&) { return HttpResponse(200, "MD5LIST=\x01\x02\x03"); });
  EXPECT_EQ(HttpGet(frontEnd, server.Url("/brindle/servshare.php?&action=x&user=a b")),
            "MD5LIST=\x01\x02\x03");
  EXPECT_TRUE(frontEnd.messages.empty());
  const std::string request = server.Requests().at(0);
  // A blank that the query carries unencoded travels escaped in the request line.
  EXPECT_TRUE(request.starts_with("GET /brindle/servshare.php?&action=x&user=a%20b HTTP/1.1\r\n"))
      << request;
  // Cache-Control is not part of GetHeaderBlock(), so the client has to add it to the request
  // separately.
  for (const char* line : {"Accept: */*\r\n", "Accept-Language: en-us\r\n", "Connection: Close\r\n",
                           "Cache-Control: no-cache\r\n"}) {
    EXPECT_NE(request.find(line), std::string::npos) << line;
  }
}

TEST_F(HttpTest, GetFailuresGiveAnEmptyReplyAndOneMessage) {
  const std::string notFound = FromUtf8("HTTP404错误: 文件没找到!");
  // A page with status 200 but a 404 title gives the same message as a real 404. With status 500
  // the body is dropped, even though it looks like a usable reply.
  const struct {
    std::string response;
    std::string message;
  } cases[] = {
      {HttpResponse(404, "gone"), notFound},
      {HttpResponse(404, ""), notFound},
      {HttpResponse(200, "<html><head><title>404 Not Found</title></head></html>"), notFound},
      {HttpResponse(500, "MD5LIST=\x01\x02\x03"), FromUtf8("http出错, 错误码: ") + "500"},
      {HttpResponse(403, ""), FromUtf8("http出错, 错误码: ") + "403"},
  };
  for (const auto& c : cases) {
    // A fresh front end for each case, so that the message list holds that case's message alone.
    TScriptedFrontEnd user;
    TCannedServer server([&](const std::string&) { return c.response; });
    EXPECT_EQ(HttpGet(user, server.Url()), "") << c.response;
    EXPECT_EQ(user.messages, std::vector<std::string>{c.message}) << c.response;
  }
}

TEST_F(HttpTest, GetKeepsPagesThatAreNotCaughtAsNotFound) {
  const std::string page = "<html><title>Not Found</title></html>";
  TCannedServer server([&](const std::string&) { return HttpResponse(200, page); });
  EXPECT_EQ(HttpGet(frontEnd, server.Url()), page);
  EXPECT_TRUE(frontEnd.messages.empty());
}

TEST_F(HttpTest, GetFollowsRedirectsAndReadsA302WithoutLocation) {
  TCannedServer server([](const std::string& request) {
    // The blank after the path makes this match the whole path, not just its beginning.
    if (request.starts_with("GET /moved ")) {
      return HttpResponse(301, "", "Location: /there\r\n");
    }
    if (request.starts_with("GET /there "))
      return HttpResponse(200, "arrived");
    // Without a Location there is nowhere to go, so the body of the 302 is taken as the reply.
    return HttpResponse(302, "found anyway");
  });
  EXPECT_EQ(HttpGet(frontEnd, server.Url("/moved")), "arrived");
  EXPECT_EQ(HttpGet(frontEnd, server.Url("/plain")), "found anyway");
  EXPECT_TRUE(frontEnd.messages.empty());
}

TEST_F(HttpTest, GetRefusesUrlsLongerThan2048Bytes) {
  TCannedServer server([](const std::string&) { return HttpResponse(200, "ok"); });
  const std::string base = server.Url("/?");
  // Fills the URL up to exactly 2048 bytes, the longest one accepted; the extra "x" further down
  // makes it 2049.
  const std::string longest = base + std::string(2048 - base.size(), 'x');
  EXPECT_EQ(HttpGet(frontEnd, longest), "ok");
  EXPECT_TRUE(frontEnd.messages.empty());

  // Refused before anything is sent, with the message even on a quiet session.
  THttpSession session(frontEnd);
  session.Get(longest + "x");
  EXPECT_EQ(session.Text, "");
  EXPECT_EQ(frontEnd.messages,
            std::vector<std::string>{FromUtf8("HttpGet错误: Url 长度不能大于2048字节!")});
  // The one request is the accepted URL's; the refused one never reached the server.
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(HttpTest, ShortReadKeepsWhatArrivedAndSaysSo) {
  TCannedServer server([](const std::string&) {
    // Written out by hand so that the announced length, 100, can differ from the 10 bytes sent.
    return std::string("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
  });
  EXPECT_EQ(HttpGet(frontEnd, server.Url()), "0123456789");
  EXPECT_EQ(frontEnd.messages,
            std::vector<std::string>{"The reply was cut short after 10 of 100 bytes."});
  frontEnd.messages.clear();
  EXPECT_EQ(HttpPost(frontEnd, server.Url(), "&a=b", 0), "0123456789");
  EXPECT_EQ(frontEnd.messages,
            std::vector<std::string>{"The reply was cut short after 10 of 100 bytes."});
}

TEST_F(HttpTest, ConnectionFailuresAreReportedWithTheAddressTried) {
  const std::string address = "http://127.0.0.1:" + std::to_string(ClosedPort());
  const std::string url = address + "/x";
  // The last argument is advice for the user, which ends up as the final line of the message,
  // below the address tried.
  EXPECT_EQ(HttpGet(frontEnd, url, "Change it there."), "");
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_TRUE(frontEnd.messages[0].starts_with(FromUtf8("连接错误 (错误码=") + "7): "))
      << frontEnd.messages[0];
  EXPECT_TRUE(
      frontEnd.messages[0].ends_with("\nServer address tried: " + address + "\nChange it there."))
      << frontEnd.messages[0];

  frontEnd.messages.clear();
  EXPECT_EQ(HttpPost(frontEnd, url, "&a=b", 0), "");
  // POST reports a fixed text without an error code, and since no advice was passed the message
  // ends with the address.
  EXPECT_EQ(frontEnd.messages, std::vector<std::string>{FromUtf8("错误: 连接服务器出错!") +
                                                        "\nServer address tried: " + address});
}

TEST_F(HttpTest, QuietSessionsShowNoMessages) {
  TCannedServer server([](const std::string&) { return HttpResponse(404, ""); });
  THttpSession session(frontEnd);
  // These three failures, a 404 and a refused connection for both GET and POST, would each show a
  // message through HttpGet or HttpPost.
  session.Get(server.Url());
  session.Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
  session.Post("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", "&a=b", 0);
  EXPECT_EQ(session.Text, "");
  EXPECT_TRUE(frontEnd.messages.empty());
}

TEST_F(HttpTest, PostSendsTheFormToTheUrlsPortAndReadsAnyStatus) {
  // Unlike GET, POST hands back the body whatever the status is, and shows no message for the 500.
  TCannedServer server([](const std::string&) { return HttpResponse(500, "<b>Server error</b>"); });
  const std::string body = "&action=postnew&newtext=" + std::string(20000, 'x');
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/brindle/s.php";
  EXPECT_EQ(HttpPost(frontEnd, url, body, 0), "<b>Server error</b>");
  EXPECT_TRUE(frontEnd.messages.empty());
  const std::string request = server.Requests().at(0);
  EXPECT_TRUE(request.starts_with("POST /brindle/s.php HTTP/1.1\r\n")) << request;
  // The length counts the encoded body as sent: 24 bytes of keys and short values plus 20000, so
  // 20024.
  EXPECT_NE(request.find("Content-length: " + std::to_string(body.size()) + "\r\n"),
            std::string::npos);
  EXPECT_NE(request.find("Content-type: application/x-www-form-urlencoded\r\n"), std::string::npos);
  // The body has to arrive whole and directly after the empty line, with nothing behind it.
  EXPECT_TRUE(request.ends_with("\r\n\r\n" + body));
}

TEST_F(HttpTest, PostTimeLimitAbortsAHangingRequest) {
  // Returning kHang makes the server hold the connection without answering.
  TCannedServer server([](const std::string&) { return std::string(TCannedServer::kHang); });
  // The last argument is the time limit. Running out of it gives an empty reply and no message,
  // whereas a GET that hits its deadlines reports one.
  EXPECT_EQ(HttpPost(frontEnd, server.Url(), "&a=b", 1), "");
  EXPECT_TRUE(frontEnd.messages.empty());
}

TEST_F(HttpTest, EndingTheProgramAbortsAHangingGet) {
  TCannedServer server([](const std::string&) { return std::string(TCannedServer::kHang); });
  frontEnd.onPendingEvents = [&](int calls) {
    // Waits until the server has the request, so that the end comes in the middle of the GET and
    // not before it was sent.
    if (calls > 3 && !server.Requests().empty())
      frontEnd.RequestEnd();
  };
  EXPECT_EQ(HttpGet(frontEnd, server.Url()), "");
  EXPECT_TRUE(frontEnd.EndRequested());
}

// Every request ends by its deadlines, whatever the server does: a reply that stops short of
// its announced length and then sends nothing, or a server that never answers.
TEST_F(HttpTest, DeadlinesEndAStalledRequest) {
  // Each row leaves just one deadline short enough to act within the ten seconds allowed below:
  // the stall limit of 1 in the first, the reply deadline of 1500 in the second.
  const struct {
    const char* what;
    std::string response;
    int replyDeadline;
    int stallSeconds;
  } cases[] = {
      {"short reply, then silence",
       std::string("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n0123456789") +
           TCannedServer::kHang,
       60000, 1},
      {"no answer at all", TCannedServer::kHang, 1500, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HttpPauses().replyDeadline = c.replyDeadline;
    HttpPauses().stallSeconds = c.stallSeconds;
    TCannedServer server([&c](const std::string&) { return c.response; });
    // The front end is shared by both rows, so the first row's message must go before the second
    // is counted.
    frontEnd.messages.clear();
    const auto start = std::chrono::steady_clock::now();
    HttpGet(frontEnd, server.Url());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(frontEnd.messages.size(), 1u);
  }
}

// Stop (or Ctrl+C) ends a request that the server holds, without a message.
TEST_F(HttpTest, StoppingEndsARequestAtOnce) {
  for (const bool post : {false, true}) {
    SCOPED_TRACE(post ? "POST" : "GET");
    TCannedServer server([](const std::string&) { return std::string(TCannedServer::kHang); });
    // Stop is pressed once the server holds the request.
    const auto stopping = [&server] { return !server.Requests().empty(); };
    EXPECT_EQ(post ? HttpPost(frontEnd, server.Url(), "&a=b", 0, {}, stopping)
                   : HttpGet(frontEnd, server.Url(), {}, stopping),
              "");
    // A stopped request is not sent again.
    EXPECT_EQ(server.Requests().size(), 1u);
  }
  EXPECT_TRUE(frontEnd.messages.empty());
}

TEST_F(HttpTest, SecondRequestOnABusySessionDoesNothing) {
  TCannedServer server([](const std::string& request) {
    return HttpResponse(200, request.starts_with("GET /first ") ? "first" : "second");
  });
  THttpSession session(frontEnd);
  bool nested = false;
  frontEnd.onPendingEvents = [&](int) {
    if (nested)
      return;
    // Set before the nested calls, so that the callback does nothing if it is entered again from
    // inside them.
    nested = true;
    session.Get(server.Url("/second"));
    session.Post(server.Url("/second"), "&a=b", 0);
  };
  session.Get(server.Url("/first"));
  EXPECT_TRUE(nested);
  EXPECT_TRUE(session.Done);
  EXPECT_EQ(session.Text, "first");
  // The nested GET and POST were dropped without reaching the server, and the outer reply in Text
  // was left alone.
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(HttpTest, WorkerMessagesRunOnTheCallingThread) {
  TCannedServer server([](const std::string&) { return HttpResponse(404, ""); });
  const std::thread::id caller = std::this_thread::get_id();
  struct TThreadCheckingFrontEnd : TScriptedFrontEnd {
    // Starts as the id of no thread, so it can equal the caller's only if ShowError really ran
    // there.
    std::thread::id shownOn;
    void ShowError(const std::string& text, const std::string& caption) override {
      shownOn = std::this_thread::get_id();
      // Passes the call on so that the message is still recorded; the count below depends on it.
      TScriptedFrontEnd::ShowError(text, caption);
    }
  } user;
  HttpGet(user, server.Url());
  ASSERT_EQ(user.messages.size(), 1u);
  EXPECT_EQ(user.shownOn, caller);
}

}  // namespace
}  // namespace brindle

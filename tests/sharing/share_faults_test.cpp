// Downloads and uploads against a server that misbehaves: the canned-reply server answers
// each request of the sharing script with what a test gives it.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "share_fixture.h"
#include "sharing/http_settings.h"
#include "sharing/share_download.h"
#include "sharing/share_protocol.h"
#include "sharing/share_upload.h"
#include "support/canned_server.h"
#include "support/run_cli.h"
#include "util/codepage.h"

namespace brindle::test {
namespace {

const std::string kEnd = "\x01\x02\x03";

// The action and bbsid of a request, e.g. "getnewpost 2" or "postnew".
std::string RequestKey(const std::string& request) {
  const auto field = [&](const std::string& name) {
    const size_t at = request.find("&" + name + "=");
    if (at == std::string::npos)
      return std::string();
    const size_t start = at + name.size() + 2;
    return request.substr(start, request.find_first_of("& \r", start) - start);
  };
  const std::string id = field("bbsid");
  return field("action") + (id.empty() || field("action") == "postnew" ? "" : " " + id);
}

class ShareFaultTest : public TShareTest {
 protected:
  // Serves the canned bodies by request key; other requests get a 404.
  void Serve(std::map<std::string, std::string> bodies) {
    bodies_ = std::move(bodies);
    canned = std::make_unique<TCannedServer>([this](const std::string& request) {
      const auto found = bodies_.find(RequestKey(request));
      if (found == bodies_.end())
        return HttpResponse(404, "");
      if (found->second == TCannedServer::kHang)
        return found->second;
      return HttpResponse(200, found->second);
    });
    setenv("BRINDLE_SHARE_URL", canned->Url("").c_str(), 1);
  }

  bool Download() {
    return DownloadSharedPosts(frontEnd, SharingScriptUrl(""), home / "Shared/", home / "Error.Log",
                               postStore, lockForWriting, stopRequested, "alice", "ff");
  }

  // brindle-cli against the canned server, as alice.
  TCliRun Cli(const std::vector<std::string>& args) {
    std::vector<std::string> words{"--home", home.Path(), "--yes"};
    words.insert(words.end(), args.begin(), args.end());
    return RunProgram(BRINDLE_CLI_PATH, words, {},
                      {"BRINDLE_SHARE_URL=" + canned->Url(""), "XDG_CONFIG_HOME=" + (home / "xdg"),
                       "BRINDLE_PASSWORD=secret"});
  }

  std::map<std::string, std::string> bodies_;
  std::unique_ptr<TCannedServer> canned;
};

TEST_F(ShareFaultTest, BadIndexRepliesDownloadNothing) {
  const std::string garbage(150, 'g');
  const struct {
    std::string body;  // "" : no reply at all (404)
    std::vector<std::string> messages;
  } cases[] = {
      {"INDEXLIST=1\r\n", {"Data lost, please try again later."}},
      {"INDEXLIST=1\r\n\x01\x02", {"Data lost, please try again later."}},
      {garbage, {"Error: " + garbage.substr(0, 100)}},
      {"<html><title>404 Not Found</title></html>",
       {FromUtf8("HTTP404错误: 文件没找到!"), "Connect failed, please try again later."}},
      {"", {FromUtf8("HTTP404错误: 文件没找到!"), "Connect failed, please try again later."}},
      {"ERR=Closed for repairs\r\nURL=http://127.0.0.1/help", {"Closed for repairs"}},
      // Ids that are not decimal numbers never reach a file name or a request.
      {"INDEXLIST=../../x\r\n" + kEnd, {"Error: INDEXLIST=../../x\r\n" + kEnd}},
      {"INDEXLIST=12\n13" + kEnd, {"Error: INDEXLIST=12\n13" + kEnd}},
  };
  for (const auto& c : cases) {
    frontEnd = TScriptedFrontEnd();
    std::map<std::string, std::string> bodies;
    if (!c.body.empty())
      bodies["getindex 0"] = c.body;
    bodies["getnewpost 1"] = "DATA=1\r\nT\r\nX" + kEnd;
    Serve(bodies);
    EXPECT_FALSE(Download()) << c.body;
    EXPECT_EQ(frontEnd.messages, c.messages) << c.body;
    EXPECT_EQ(canned->Requests().size(), 1u) << c.body;
    EXPECT_FALSE(PathExists(home / "Shared/S_000001.txt")) << c.body;
  }
}

// A server that sends without end is read no further than a bound, and said to be at fault.
TEST_F(ShareFaultTest, AReplyPastTheBoundIsNotRead) {
  Serve({{"getindex 0", "INDEXLIST=1\r\n" + std::string(kMaxReplyBytes, '1') + kEnd},
         {"getnewpost 1", "DATA=1\r\nT\r\nX" + kEnd}});
  EXPECT_FALSE(Download());
  ASSERT_FALSE(frontEnd.messages.empty());
  EXPECT_EQ(frontEnd.messages[0], "The server's reply is larger than 64 MB; it was not read.");
  EXPECT_EQ(canned->Requests().size(), 1u);
}

TEST_F(ShareFaultTest, BadPostRepliesStopTheDownloadAndKeepEarlierPosts) {
  const std::string garbage = "Warning: mysql_connect(): Too many connections in /var/www/x.php";
  const struct {
    std::string body;
    std::string message;
    bool logged;  // written to Error.Log
  } cases[] = {
      {"DATA=2\r\nTwo\r\nText", "Download failed, please try again later.", false},
      {garbage, "Download error:" + garbage.substr(0, 50), true},
      {"DATA=../../evil\r\nT\r\nX" + kEnd, "Download error:DATA=../../evil\r\nT\r\nX" + kEnd, true},
      {"DATA=2\r\n\r\nText" + kEnd, "No data on server, please try again later.", false},
      {"DATA=2\r\nTwo\r\n  " + kEnd, "No data on server, please try again later.", false},
  };
  for (const auto& c : cases) {
    frontEnd = TScriptedFrontEnd();
    std::filesystem::remove_all(home / "Shared");
    std::filesystem::remove(home / "Error.Log");
    Serve({{"getindex 0", "INDEXLIST=1\r\n2\r\n3\r\n" + kEnd},
           {"getnewpost 1", "DATA=1\r\nOne\r\nText 1" + kEnd},
           {"getnewpost 2", c.body},
           {"getnewpost 3", "DATA=3\r\nThree\r\nText 3" + kEnd}});
    EXPECT_FALSE(Download()) << c.body;
    EXPECT_EQ(frontEnd.messages, std::vector<std::string>{c.message}) << c.body;
    EXPECT_EQ(FileLines(home / "Shared/Index.txt"), std::vector<std::string>{"S_000001 : One"})
        << c.body;
    EXPECT_EQ(canned->Requests().size(), 3u) << c.body;  // post 3 was never asked for
    EXPECT_EQ(ReadBytes(home / "Error.Log"), c.logged ? c.body : "") << c.body;
    EXPECT_FALSE(PathExists(home / "evil.txt"));
  }
}

// A post file that cannot be written (an id too long for a file name) ends the run with an
// error naming the file and the reason; the posts before it stay listed, those after it are
// not stored.
TEST_F(ShareFaultTest, PostThatCannotBeWrittenKeepsEarlierPostsListed) {
  const std::string longId(300, '7');
  Serve({{"getindex 0", "INDEXLIST=1\r\n2\r\n3\r\n" + longId + "\r\n5\r\n" + kEnd},
         {"getnewpost 1", "DATA=1\r\nOne\r\nText 1" + kEnd},
         {"getnewpost 2", "DATA=2\r\nTwo\r\nText 2" + kEnd},
         {"getnewpost 3", "DATA=3\r\nThree\r\nText 3" + kEnd},
         {"getnewpost " + longId, "DATA=" + longId + "\r\nFour\r\nText 4" + kEnd},
         {"getnewpost 5", "DATA=5\r\nFive\r\nText 5" + kEnd}});
  EXPECT_FALSE(Download());
  EXPECT_EQ(frontEnd.messages,
            std::vector<std::string>{"Writing file error! " + home / "Shared/S_" + longId +
                                     ".txt (File name too long)"});
  EXPECT_EQ(FileLines(home / "Shared/Index.txt"),
            (std::vector<std::string>{"S_000003 : Three", "S_000002 : Two", "S_000001 : One"}));
  EXPECT_EQ(canned->Requests().size(), 6u);  // post 5 came with the batch of post 4
  EXPECT_FALSE(PathExists(home / "Shared/S_000005.txt"));
}

TEST_F(ShareFaultTest, ListedPostsAreSkippedAndOnlyThePostAskedForIsStored) {
  WriteBytes(home / "Shared/Index.txt", "S_000001 : Old\r\n");
  Serve({{"getindex 1", "INDEXLIST=1\r\n2\r\n3\r\n" + kEnd},
         {"getnewpost 2", "DATA=002\r\nTwo\r\nText 2" + kEnd},
         {"getnewpost 3", "DATA=7\r\nSeven\r\nText 7" + kEnd}});
  EXPECT_FALSE(Download());
  EXPECT_EQ(frontEnd.statuses[2], "Skip: S_000001");
  // Another post's id would overwrite that post, or forge one never listed by the server.
  EXPECT_EQ(frontEnd.messages,
            std::vector<std::string>{"Download error:DATA=7\r\nSeven\r\nText 7" + kEnd});
  EXPECT_EQ(FileLines(home / "Shared/Index.txt"),
            (std::vector<std::string>{"S_000002 : Two", "S_000001 : Old"}));
  EXPECT_FALSE(PathExists(home / "Shared/S_000007.txt"));
}

// What a hostile server sends stays out of the knowledge base's files: ids that are not
// numbers, control bytes in titles and acknowledgements, another post's id.
TEST_F(ShareFaultTest, AHostileServerWritesNoBadByteAndNothingOutsideTheKnowledgeBase) {
  const std::string bad = std::string("\x1b[2J\x07\x7f") + '\0';
  const std::string badBytes = std::string("\x1b\x07\x7f") + '\0';
  const std::string fp = "ABCDEFGHIJKLMNOPQRSTUVW";
  const struct {
    std::string name;
    std::map<std::string, std::string> bodies;
    std::string file;      // the file the case writes, in the program folder
    std::string expected;  // its bytes
  } cases[] = {
      {"list ids",
       {{"getmd5list 0", "MD5LIST=" + fp + " ../../x\r\n" + fp + " 1" + bad + "\r\n" +
                             fp.substr(1) + "\x1b 2\r\n" + fp + " 3\r\n" + kEnd}},
       "ShareMD5List.ini",
       fp + " 3\r\n"},
      {"titles",
       {{"getindex 0", "INDEXLIST=1\r\n" + kEnd},
        {"getnewpost 1", "DATA=1\r\nA" + bad + "B\r\nText" + kEnd}},
       "Shared/Index.txt",
       "S_000001 : A [2J   B\r\n"},
      {"foreign id",
       {{"getindex 0", "INDEXLIST=1\r\n" + kEnd}, {"getnewpost 1", "DATA=7\r\nT\r\nX" + kEnd}},
       "Shared/S_000007.txt",
       ""},
      {"acknowledgements",
       {{"checkrights", "BAT=YES"},
        {"getmd5list 0", "MD5LIST=" + kEnd},
        {"postnew", "OK=Shared" + bad + "as S_000001"}},
       "UploadedList.ini",
       "Notes\\tip_0001*Shared [2J   as S_000001\r\n"},
  };
  for (const auto& c : cases) {
    for (const char* made : {"Shared", "ShareMD5List.ini", "UploadedList.ini", "Uploaded.log"})
      std::filesystem::remove_all(home / made);
    WriteGroup("Notes", {{"tip_0001", "One", "First."}});
    const auto outside = std::filesystem::path(home.Path()).parent_path();
    Serve(c.bodies);
    frontEnd = TScriptedFrontEnd();
    if (c.bodies.contains("postnew")) {
      auto kb = StartKb(1);
      frontEnd.yesNoAnswers = {true};
      mnUploadAllClick(*kb);
    } else if (c.bodies.contains("getmd5list 0")) {
      TStrList list;
      EXPECT_TRUE(UpdateSharedFingerprints(frontEnd, SharingScriptUrl(""), list,
                                           home / "ShareMD5List.ini", lockForWriting, stopRequested,
                                           "alice", "ff"))
          << c.name;
    } else {
      Download();
    }
    EXPECT_EQ(ReadBytes(home / c.file), c.expected) << c.name;
    EXPECT_FALSE(PathExists(outside / "x")) << c.name;
    // Every file the run wrote holds no control byte but line ends.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path())) {
      if (!entry.is_regular_file() || entry.path().filename() == "Error.Log")
        continue;
      const std::string bytes = ReadBytes(entry.path());
      EXPECT_EQ(bytes.find_first_of(badBytes), std::string::npos) << c.name << ": " << entry.path();
    }
  }
}

// Stop while a reply is slow to come ends that request at once: the posts stored before stay,
// the one under way is not stored.
TEST_F(ShareFaultTest, StopDuringASlowReplyEndsTheRequestAtOnce) {
  std::atomic<bool> stopSeen{false};  // what the server thread may read
  Serve({{"getindex 0", "INDEXLIST=1\r\n2\r\n3\r\n" + kEnd},
         {"getnewpost 2", "DATA=2\r\nTwo\r\nText" + kEnd},
         {"getnewpost 3", "DATA=3\r\nThree\r\nText" + kEnd}});
  // Post 1 comes only once Stop has been pressed while the client waits for it.
  canned = std::make_unique<TCannedServer>([&](const std::string& request) {
    if (RequestKey(request) == "getnewpost 1") {
      for (int i = 0; i < 1000 && !stopSeen; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return HttpResponse(200, "DATA=1\r\nOne\r\nText" + kEnd);
    }
    return HttpResponse(200, bodies_[RequestKey(request)]);
  });
  setenv("BRINDLE_SHARE_URL", canned->Url("").c_str(), 1);
  frontEnd.onPendingEvents = [&](int) {
    const auto requests = canned->Requests();
    if (requests.size() == 2) {
      stopPressed = true;
      stopSeen = true;
    }
  };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(Download());  // a stopped download counts as a success
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(frontEnd.LastStatus(), "User aborted! 0/3");
  EXPECT_FALSE(PathExists(home / "Shared/S_000001.txt"));
  EXPECT_EQ(canned->Requests().size(), 2u);
}

// Ctrl+C ends brindle-cli within a second, whatever the server does: one that holds the
// request, and one that sends a reply shorter than it announced and then nothing.
TEST_F(ShareFaultTest, CtrlCEndsTheCommandWithinASecond) {
  const std::string shortReply =
      std::string("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nINDEXLIST=1") +
      TCannedServer::kHang;
  for (const std::string& reply : {std::string(TCannedServer::kHang), shortReply}) {
    canned = std::make_unique<TCannedServer>([&reply](const std::string&) { return reply; });
    const TCliRun run = RunInterrupted(
        BRINDLE_CLI_PATH, {"--home", home.Path(), "--yes", "share", "download", "--user", "alice"},
        "status: Update Index file...",
        {"BRINDLE_SHARE_URL=" + canned->Url(""), "XDG_CONFIG_HOME=" + (home / "xdg"),
         "BRINDLE_PASSWORD=secret"});
    EXPECT_GE(run.secondsAfterInterrupt, 0) << run.err;
    EXPECT_LT(run.secondsAfterInterrupt, 1.0) << run.err;
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("error: Stopped by Ctrl+C"), std::string::npos) << run.err;
  }
}

TEST_F(ShareFaultTest, EndingTheProgramAbortsAHangingDownload) {
  Serve({{"getindex 0", TCannedServer::kHang}});
  frontEnd.onPendingEvents = [&](int) {
    if (!canned->Requests().empty())
      frontEnd.RequestEnd();
  };
  EXPECT_FALSE(Download());
  EXPECT_FALSE(PathExists(home / "Shared/Index.txt"));
}

TEST_F(ShareFaultTest, UploadStopsOnErrAndOnUnexpectedReplies) {
  const struct {
    std::string reply;
    std::string logLine;
  } cases[] = {
      {"ERR=Pool is full", "Error message: Pool is full"},
      {"ok=1", "Upload error: tip_0001 * ok=1"},
      {"", "Upload error: tip_0001 * "},
  };
  for (const auto& c : cases) {
    frontEnd = TScriptedFrontEnd();
    std::filesystem::remove(home / "UploadedList.ini");
    WriteGroup("Notes", {{"tip_0002", "Two", "Second."}, {"tip_0001", "One", "First."}});
    std::map<std::string, std::string> bodies{{"checkrights", "BAT=YES"},
                                              {"getmd5list 0", "MD5LIST=" + kEnd}};
    if (!c.reply.empty())
      bodies["postnew"] = c.reply;
    Serve(bodies);
    auto kb = StartKb(1);
    frontEnd.yesNoAnswers = {true};
    mnUploadAllClick(*kb);
    EXPECT_EQ(FileLines(home / "Uploaded.log"), std::vector<std::string>{c.logLine}) << c.reply;
    EXPECT_EQ(canned->Requests().size(), 3u) << c.reply;  // tip_0002 was not sent
    EXPECT_EQ(ReadBytes(home / "UploadedList.ini"), "") << c.reply;
  }
}

TEST_F(ShareFaultTest, UploadRecordKeepsTheAcknowledgementOnOneLine) {
  // The record is read up to byte 26 and line by line: an acknowledgement holding either
  // would cut off or forge the lines after it (here another group's).
  const struct {
    std::string ack;
    std::string recorded;
  } cases[] = {
      {"Thanks\r\nNotes\\tip_0009*forged", "Thanks  Notes\\tip_0009*forged"},
      {"Thanks\x1a", "Thanks "},
      {"a\nOther\\tip_0002*b", "a Other\\tip_0002*b"},
  };
  for (const auto& c : cases) {
    WriteGroup("Notes", {{"tip_0001", "One", "First."}});
    WriteBytes(home / "UploadedList.ini", "Other\\tip_0001*old\r\n");
    Serve({{"checkrights", "BAT= YES "},
           {"getmd5list 0", "MD5LIST=" + kEnd},
           {"postnew", "OK=" + c.ack}});
    auto kb = StartKb(1);
    frontEnd.yesNoAnswers = {true};
    mnUploadAllClick(*kb);
    TStrList record;
    record.LoadRawFromFile(home / "UploadedList.ini");
    EXPECT_EQ(record.GetText(), "Notes\\tip_0001*" + c.recorded + "\r\nOther\\tip_0001*old\r\n")
        << testing::PrintToString(c.ack);

    // The next run finds the post recorded and sends nothing.
    frontEnd.yesNoAnswers = {true};
    mnUploadAllClick(*kb);
    EXPECT_EQ(canned->Requests().size(), 5u) << testing::PrintToString(c.ack);
  }
}

TEST_F(ShareFaultTest, ControlBytesInDownloadedTitlesKeepTheListWhole) {
  // The list is read up to byte 26 and line by line: a title holding either would hide the
  // posts listed after it, or list one that does not exist.
  Serve({{"getindex 0", "INDEXLIST=1\r\n2\r\n3\r\n" + kEnd},
         {"getnewpost 1", "DATA=1\r\nOne\r\nText 1" + kEnd},
         {"getnewpost 2", "DATA=2\r\nTwo\nS_000099 : phantom\r\nText 2" + kEnd},
         {"getnewpost 3", "DATA=3\r\nCut\x1a here\r\nText 3" + kEnd},
         {"getindex 3", "INDEXLIST=4\r\n" + kEnd},
         {"getnewpost 4", "DATA=4\r\nFour\r\nText 4" + kEnd}});
  ASSERT_TRUE(Download());
  ASSERT_TRUE(Download());
  TStrList listed;
  listed.LoadFromFile(home / "Shared/Index.txt");
  EXPECT_EQ(listed.GetText(),
            "S_000004 : Four\r\nS_000003 : Cut  here\r\nS_000002 : Two S_000099 : phantom\r\n"
            "S_000001 : One\r\n");

  // A sharing folder copied from Windows keeps its one index, whatever its letter case.
  std::filesystem::rename(home / "Shared/Index.txt", home / "Shared/INDEX.TXT");
  Serve({{"getindex 4", "INDEXLIST=5\r\n" + kEnd},
         {"getnewpost 5", "DATA=5\r\nFive\r\nText 5" + kEnd}});
  ASSERT_TRUE(Download());
  EXPECT_FALSE(PathExists(home / "Shared/Index.txt"));
  EXPECT_EQ(FileLines(home / "Shared/INDEX.TXT").size(), 5u);
}

// A group upload that the server cuts short is a failure to whoever watches the exit status.
TEST_F(ShareFaultTest, GroupUploadExitStatus) {
  const struct {
    std::string reply;
    int status;
    std::string event;
  } cases[] = {
      {"ERR=quota exceeded", 1, "error: Upload finished."},
      {"<html><body><h1>500 Internal Server Error</h1></body></html>", 1,
       "error: Upload finished."},
      {"MSG=Already shared", 0, "info: Upload finished."},
      {"OK=Shared as S_000001", 0, "info: Upload finished."},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(home / "UploadedList.ini");
    WriteGroup("Notes", {{"tip_0001", "One", "First."}});
    Serve({{"checkrights", "BAT=YES"}, {"getmd5list 0", "MD5LIST=" + kEnd}, {"postnew", c.reply}});
    const TCliRun run = Cli({"--group", "1", "share", "upload", "--user", "alice"});
    EXPECT_EQ(run.status, c.status) << c.reply << "\n" << run.err;
    EXPECT_NE(run.err.find(c.event + "\n"), std::string::npos) << run.err;
  }
}

// Texts from a server reach standard error with their control bytes escaped, one line per
// event; the post itself is printed as it is.
TEST_F(ShareFaultTest, ServerTextsCannotDriveTheTerminal) {
  const std::string title = "A\x1b]0;owned\x07Title\x1b[2J";
  const std::string text = "Body\x1b[31m red\r\nline two";
  Serve({{"getindex 0", "INDEXLIST=1\r\n" + kEnd},
         {"getnewpost 1", "DATA=1\r\n" + title + "\r\n" + text + kEnd}});
  const TCliRun download = Cli({"share", "download", "--user", "alice"});
  EXPECT_EQ(download.status, 0) << download.err;
  EXPECT_EQ(download.err.find('\x1b'), std::string::npos) << download.err;
  EXPECT_EQ(download.err.find('\x07'), std::string::npos) << download.err;
  EXPECT_NE(download.err.find("status: Download successful: 0 + 0/1 : S_000001 = "
                              "A ]0;owned Title [2J\n"),
            std::string::npos)
      << download.err;

  const TCliRun read = Cli({"--group", "2", "read", "S_000001"});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, text);
}

}  // namespace
}  // namespace brindle::test

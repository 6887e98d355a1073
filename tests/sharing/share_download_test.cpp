// Downloads from the real sharing server.
#include "sharing/share_download.h"
#include "sharing/share_protocol.h"

#include "index/search_index.h"
#include "index/trigram_text.h"
#include "search/index_build.h"
#include "search/topic_search.h"
#include "share_fixture.h"
#include "support/canned_server.h"
#include "support/group_home.h"
#include "util/codepage.h"

namespace brindle::test {
namespace {

// Runs the download code inside the test process against a sharing server started for each test,
// and checks the files under Shared/ and what the scripted front end recorded. Some tests call
// DownloadSharedPosts or UpdateSharedFingerprints directly with this digest of the password;
// others go through mnShareDownloadClick, which adds the question, the saved user and the closing
// message. The server numbers posts from 1 in the order they are seeded, and the expected names
// rely on that. The two tests on the plain TShareTest fixture need no running server.
const std::string kAlice = PasswordDigest("secret");

class ShareDownloadTest : public TShareTest {
 protected:
  void SetUp() override {
    TShareTest::SetUp();
    StartServer();
  }

  // Returns the download's own result: false when the server refuses or breaks off, even if some
  // posts were stored before that.
  bool Download() {
    return DownloadSharedPosts(frontEnd, SharingScriptUrl(""), home / "Shared/", home / "Error.Log",
                               postStore, lockForWriting, stopRequested, "alice", kAlice);
  }
};

TEST_F(ShareDownloadTest, FillsAnEmptySharingGroup) {
  ASSERT_EQ(SeedPost("First", "one\r\ntext", Fp("FP1")), "OK=Shared as S_000001");
  ASSERT_EQ(SeedPost("Second \xd6\xd0", "two", Fp("FP2")), "OK=Shared as S_000002");

  EXPECT_TRUE(Download());
  EXPECT_EQ(ReadBytes(home / "Shared/S_000001.txt"), "one\r\ntext");
  EXPECT_EQ(ReadBytes(home / "Shared/S_000002.txt"), "two");
  // The list runs from newest to oldest, while the posts are fetched from oldest to newest, as the
  // statuses below show.
  EXPECT_EQ(FileLines(home / "Shared/Index.txt"),
            (std::vector<std::string>{"S_000002 : Second \xd6\xd0", "S_000001 : First"}));
  // In "0 + 1/2" the 0 is the greatest id listed before the run, the 1 counts the posts already
  // done and the 2 is the number to fetch.
  EXPECT_EQ(frontEnd.statuses, (std::vector<std::string>{
                                   "Update Index file...", "Index file updated.",
                                   "Download successful: 0 + 0/2 : S_000001 = First",
                                   "Download successful: 0 + 1/2 : S_000002 = Second \xd6\xd0"}));
  EXPECT_TRUE(frontEnd.messages.empty());
}

// Another program lists a post while the download runs: the download adds its entries to
// the list as the file holds it then.
TEST_F(ShareDownloadTest, EntriesAnotherWriterAddsMeanwhileStay) {
  SeedPost("First", "one", Fp("FP1"));
  SeedPost("Second", "two", Fp("FP2"));
  // Stands in for the lock function: the other writer's line lands on disk just before the lock is
  // granted. Posts 1 and 2 still arrive, so the id to start from was not taken from this line's
  // 900000.
  const TLockForWriting afterOtherWriter = [this] {
    WriteBytes(home / "Shared/Index.txt", "S_900000 : Theirs\r\n");
    return lockForWriting();
  };
  EXPECT_TRUE(DownloadSharedPosts(frontEnd, SharingScriptUrl(""), home / "Shared/",
                                  home / "Error.Log", postStore, afterOtherWriter, stopRequested,
                                  "alice", kAlice));
  EXPECT_EQ(
      FileLines(home / "Shared/Index.txt"),
      (std::vector<std::string>{"S_900000 : Theirs", "S_000002 : Second", "S_000001 : First"}));
}

TEST_F(ShareDownloadTest, AsksOnlyForPostsNewerThanTheGreatestListed) {
  for (int i = 1; i <= 4; ++i) {
    SeedPost("Title " + std::to_string(i), "text " + std::to_string(i),
             Fp("FP" + std::to_string(i)));
  }
  WriteBytes(home / "Shared/Index.txt", "S_000002 : Mine\r\n");

  EXPECT_TRUE(Download());
  EXPECT_EQ(
      FileLines(home / "Shared/Index.txt"),
      (std::vector<std::string>{"S_000004 : Title 4", "S_000003 : Title 3", "S_000002 : Mine"}));
  // Post 1 is not in the list either, but its id is below the greatest listed one, 2, so it is not
  // fetched.
  EXPECT_FALSE(PathExists(home / "Shared/S_000001.txt"));
  // The 2 is the greatest listed id and not a count of entries: the list held a single one. Post 4
  // is the second of two new posts, hence 1/2.
  EXPECT_EQ(frontEnd.statuses.back(), "Download successful: 2 + 1/2 : S_000004 = Title 4");
}

TEST_F(ShareDownloadTest, SavesTheIndexEveryTenPosts) {
  for (int i = 1; i <= 12; ++i)
    SeedPost("T" + std::to_string(i), "x", Fp("FP" + std::to_string(i)));
  // -1 means not read yet; the callback may run many times, and only its first reading at the
  // eleventh post counts.
  int savedAt = -1;
  frontEnd.onPendingEvents = [&](int) {
    // The listing as it stands on disk while the 11th post is being fetched.
    if (savedAt < 0 && frontEnd.LastStatus().find(" 10/12 ") != std::string::npos) {
      savedAt = static_cast<int>(FileLines(home / "Shared/Index.txt").size());
    }
  };
  EXPECT_TRUE(Download());
  // Exactly ten: the list was saved after the tenth post and not again before this reading. The
  // last two entries come with the save at the end of the run.
  EXPECT_EQ(savedAt, 10);
  EXPECT_EQ(FileLines(home / "Shared/Index.txt").size(), 12u);
}

TEST_F(ShareDownloadTest, ServerStoppedMidwayKeepsWhatArrived) {
  for (int i = 1; i <= 3; ++i)
    SeedPost("T" + std::to_string(i), "x", Fp("FP" + std::to_string(i)));
  // The server is killed once the first post is reported as stored, so the request for the second
  // one fails.
  frontEnd.onPendingEvents = [&](int) {
    if (frontEnd.LastStatus().starts_with("Download successful"))
      server->Kill();
  };
  EXPECT_FALSE(Download());
  EXPECT_EQ(FileLines(home / "Shared/Index.txt"), std::vector<std::string>{"S_000001 : T1"});
  EXPECT_TRUE(PathExists(home / "Shared/S_000001.txt"));
  // The connection error comes first, then the general advice to try again.
  ASSERT_EQ(frontEnd.messages.size(), 2u);
  EXPECT_TRUE(frontEnd.messages[0].starts_with(FromUtf8("连接错误")));
  EXPECT_EQ(frontEnd.messages[1], "Download failed, please try again later.");
}

TEST_F(ShareDownloadTest, WrongPasswordShowsTheServersRefusal) {
  SeedPost("T", "x", Fp("FP"));
  // The digest does not match alice's password. The server's own refusal is shown, with no second
  // message after it.
  EXPECT_FALSE(DownloadSharedPosts(frontEnd, SharingScriptUrl(""), home / "Shared/",
                                   home / "Error.Log", postStore, lockForWriting, stopRequested,
                                   "alice", "0000"));
  EXPECT_EQ(frontEnd.messages, std::vector<std::string>{"Wrong user name or password."});
  EXPECT_FALSE(PathExists(home / "Shared/S_000001.txt"));
}

TEST_F(ShareDownloadTest, FingerprintListGrowsFromTheLargestId) {
  SeedPost("T1", "x", Fp("FP1"));
  SeedPost("T2", "y", Fp("FP2"));
  TStrList list;
  // A line is a fingerprint, a space and an id. The comparison modes are set before the first Add,
  // so that this line and the ones from the server go in under the same rules.
  list.SetKeyCompare(true, ' ');
  list.CaseSensitive = true;
  list.NoDuplicates = true;
  list.Sorted = true;
  // Stands for an earlier update that got as far as id 1; the run below has only id 2 to add.
  list.Add(Fp("FP1") + " 1");
  const std::string file = home / "ShareMD5List.ini";
  list.SaveToFile(file);
  EXPECT_TRUE(UpdateSharedFingerprints(
      frontEnd, SharingScriptUrl(""), list, file, lockForWriting, [] { return false; }, "alice",
      kAlice));
  EXPECT_EQ(FileLines(file), (std::vector<std::string>{Fp("FP1") + " 1", Fp("FP2") + " 2"}));
  EXPECT_EQ(frontEnd.LastStatus(), "MD5 List updated.");
  EXPECT_EQ(GetSharedListStats(list).largestId, "2");
}

TEST_F(ShareDownloadTest, UpdateCommandDownloadsAndShowsTheSharingGroup) {
  SeedPost("Shared one", "text", Fp("FP1"));
  auto kb = StartKb(1);
  frontEnd.yesNoAnswers = {true};
  mnShareDownloadClick(*kb);
  EXPECT_EQ(frontEnd.messages,
            std::vector<std::string>{"Download Done!\r\nNew posts downloaded: 1."});
  // The command was started in Notes and leaves the user in the sharing group, where the new post
  // is.
  EXPECT_EQ(kb->Catalogue.GroupName(), "Shared");
  EXPECT_EQ(kb->TopicList.Entries().Count(), 1);
}

// Downloaded posts are in the sharing group's search index when the download ends, although
// another group was current while it ran.
TEST_F(ShareDownloadTest, DownloadedPostsAreIndexedAtOnce) {
  SeedPost("Shared one", "a shared gadget", Fp("FP1"));
  SeedPost("Shared two", "nothing of the kind", Fp("FP2"));
  TTempDir cache;
  // Opened on the sharing group, so that the index built next, and the path taken from it, are
  // that group's. Only then does the test move to group 1.
  auto kb = StartKb(2);
  kb->SearchIndexFolder = cache.Path();
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  const std::string indexFile = kb->SearchIndex()->FilePath();
  kb->SelectGroupByNumber(1);
  frontEnd.yesNoAnswers = {true};
  mnShareDownloadClick(*kb);
  ASSERT_EQ(kb->Catalogue.GroupName(), "Shared");
  // Opens the index file anew, so this checks what is on disk. Only the first post holds the
  // trigrams of "gadget" (gad, adg, dge, get).
  EXPECT_EQ(TIndexStore(indexFile).Candidates(RequiredTrigramsQuery({"gadget"})),
            std::vector<std::string>{"S_000001"});
  EXPECT_EQ(kb->SearchIndex()->Status().Stale, 0);
  TSearchRequest request{"gadget", TSearchKind::FullText};
  SearchTopics(*kb, request);
  const std::vector<std::string> indexed = HitTexts(*kb);
  // The same search once more without the index; both ways must find the same posts.
  request.Index = TIndexPolicy::ReadEveryPost;
  SearchTopics(*kb, request);
  EXPECT_EQ(indexed, HitTexts(*kb));
  // Two empty results would be equal as well, so the number of hits is checked too.
  EXPECT_EQ(indexed.size(), 1u);
}

TEST_F(ShareDownloadTest, UpdateCommandEndsQuietlyWithoutForumUser) {
  auto kb = StartKb(1);
  kb->Settings.ForumPassword.clear();
  frontEnd.yesNoAnswers = {true};
  // The name is answered and the password prompt cancelled; the name is kept even so, but no
  // request is started.
  frontEnd.textAnswers = {std::string("alice"), std::nullopt};  // password prompt cancelled
  mnShareDownloadClick(*kb);
  EXPECT_TRUE(frontEnd.messages.empty());
  EXPECT_EQ(kb->Settings.ForumUser, "alice");
  for (const std::string& status : frontEnd.statuses)
    EXPECT_NE(status, "Update Index file...");
  EXPECT_FALSE(PathExists(home / "Shared/Index.txt"));
}

TEST_F(TShareTest, UpdateCommandUsesTheChosenServerAndNamesItWhenUnreachable) {
  // The variable would take the place of the address in the settings, which is the one under test
  // here.
  unsetenv("BRINDLE_SHARE_URL");
  // The port is read while the canned server lives; the server is gone when the lambda returns, so
  // connecting to that port fails.
  const int closedPort = [] {
    TCannedServer stopped([](const std::string&) { return std::string(); });
    return stopped.Port();
  }();
  const std::string address = "http://127.0.0.1:" + std::to_string(closedPort);
  auto kb = StartKb(1);
  kb->Settings.ForumUser = "alice";
  kb->Settings.ForumPassword = "secret";
  kb->Settings.SharingServer = address;
  frontEnd.yesNoAnswers = {true};
  mnShareDownloadClick(*kb);
  ASSERT_FALSE(frontEnd.messages.empty());
  const std::string& message = frontEnd.messages[0];
  EXPECT_NE(message.find("Server address tried: " + address + "\n"), std::string::npos) << message;
  EXPECT_NE(message.find("Options > Sharing Server Address"), std::string::npos) << message;
}

TEST_F(TShareTest, UpdateCommandWithoutSharingGroupOnlySaysSo) {
  // Replaces the fixture's group file before StartKb reads it, leaving Notes as the only group.
  WriteBytes(home / "Brindle.ini", "[Notes]\r\nFolder=Notes\r\n");
  auto kb = StartKb(1);
  frontEnd.yesNoAnswers = {true};
  mnShareDownloadClick(*kb);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_TRUE(frontEnd.messages[0].starts_with("There is no sharing group"));
  EXPECT_EQ(frontEnd.yesNoAnswers.size(), 1u);  // nothing was asked
}

}  // namespace
}  // namespace brindle::test

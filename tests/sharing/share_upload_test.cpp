// Uploads to the real sharing server.
#include "sharing/share_upload.h"

#include "fingerprint/fingerprint.h"
#include "share_fixture.h"
#include "sharing/share_download.h"
#include "sharing/share_protocol.h"

namespace brindle::test {
namespace {

// Each test writes its group and settings files first, then calls StartKb and presses the menu
// handlers. Results are read from the messages, the log files and the server's pool.
class ShareUploadTest : public TShareTest {
 protected:
  void SetUp() override {
    TShareTest::SetUp();
    StartServer();
  }

  // The fingerprint the client computes for a post text.
  std::string FingerprintOf(const std::string& text) { return fingerprinter.PostFingerprint(text); }

  // What the server's pool holds, as a fresh download sees it.
  std::vector<std::string> ServerTitles() {
    // Downloads into a new, empty directory, so the index shows just what the server holds now. It
    // logs in as alice whatever user the test has put into the settings.
    TScriptedFrontEnd quiet;
    TTempDir mirror;
    DownloadSharedPosts(quiet, SharingScriptUrl(""), mirror.Path(), mirror / "Error.Log", postStore,
                        lockForWriting, stopRequested, "alice", PasswordDigest("secret"));
    return FileLines(mirror / "Index.txt");
  }

  // Built from `home`, which works because the base class is constructed before this member.
  TFingerprinter fingerprinter{home / "MD5Data.dat"};
};

TEST_F(ShareUploadTest, GroupUploadSkipsWhatItShould) {
  const std::string known = "This text is on the server already, shared by someone else.";
  ASSERT_EQ(SeedPost("Theirs", known, FingerprintOf(known)), "OK=Shared as S_000001");
  // The group lists its newest post first, but uploading starts at the bottom: tip_0001 goes out
  // first and becomes S_000002, tip_0006 last and becomes S_000003.
  WriteGroup("Notes", {{"tip_0006", "Fresh", "A new post about pointers and arrays."},
                       {"tip_0005", "Again", known},
                       {"tip_0004", "Recorded", "Uploaded in an earlier run."},
                       {"tip_0003", "Empty", "  \r\n "},
                       {"tip_0002", "", "No title."},
                       {"tip_0001", "Second fresh", "Another post, about strings."}});
  // The server never gave out S_000099, so skipping tip_0004 can rest on this record alone.
  WriteBytes(home / "UploadedList.ini", "Notes\\tip_0004*Shared as S_000099\r\n");

  auto kb = StartKb(1);
  frontEnd.yesNoAnswers = {true};
  mnUploadAllClick(*kb);

  // Sent: tip_0006, tip_0001; skipped: the duplicate, the recorded, the empty and the
  // untitled post.
  EXPECT_EQ(frontEnd.messages,
            std::vector<std::string>{
                "Upload finished.\r\nSent: 2, refused by the server: 0, skipped: 4."});
  // In upload order. "4/6" is the position counted from the bottom, which is tip_0004. The post
  // with the blank text, tip_0003, counts as skipped but leaves no line, hence five lines for six
  // posts.
  EXPECT_EQ(FileLines(home / "Uploaded.log"),
            (std::vector<std::string>{
                "Shared as S_000002", "Skip empty title: tip_0002 :", "Skip: 4/6 : Recorded",
                "Duplicate topic on server: tip_0005 * Again", "Shared as S_000003"}));
  // Sorted by post name and not by time of upload; the record from the earlier run is kept.
  EXPECT_EQ(FileLines(home / "UploadedList.ini"),
            (std::vector<std::string>{"Notes\\tip_0001*Shared as S_000002",
                                      "Notes\\tip_0004*Shared as S_000099",
                                      "Notes\\tip_0006*Shared as S_000003"}));
  EXPECT_EQ(ServerTitles(), (std::vector<std::string>{"S_000003 : Fresh", "S_000002 : Second fresh",
                                                      "S_000001 : Theirs"}));
  // The refreshed fingerprint list was saved before the upload.
  EXPECT_EQ(FileLines(home / "ShareMD5List.ini"),
            std::vector<std::string>{FingerprintOf(known) + " 1"});
}

TEST_F(ShareUploadTest, SecondRunSkipsEverythingRecorded) {
  WriteGroup("Notes", {{"tip_0001", "One", "The first post of the group."}});
  auto kb = StartKb(1);
  // One answer for each run, as each asks before it starts.
  frontEnd.yesNoAnswers = {true, true};
  mnUploadAllClick(*kb);
  mnUploadAllClick(*kb);
  // The line of the first upload is gone: each run starts the log afresh.
  EXPECT_EQ(FileLines(home / "Uploaded.log"), std::vector<std::string>{"Skip: 1/1 : One"});
  EXPECT_EQ(ServerTitles().size(), 1u);
}

TEST_F(ShareUploadTest, DuplicateWithinOneRunIsDeclinedByTheServer) {
  // Equal texts have equal fingerprints, but the list fetched before the upload holds neither, so
  // the client sends both and the server finds the duplicate. tip_0001 goes first, which makes
  // "Copy" the refused one.
  const std::string text = "The same words in two posts of one group. [at:\"tip_0001_0.png\"]";
  WriteGroup("Notes", {{"tip_0002", "Copy", text}, {"tip_0001", "Original", text}});
  auto kb = StartKb(1);
  frontEnd.yesNoAnswers = {true};
  mnUploadAllClick(*kb);
  // The end says what the server refused and why, and which attachments stayed behind.
  EXPECT_EQ(frontEnd.messages,
            std::vector<std::string>{
                "Upload finished.\r\nSent: 1, refused by the server: 1, skipped: 0.\r\n"
                "Copy: Duplicate post, shared before as S_000001.\r\n"
                "These attachments stay on this computer (the server takes text only): "
                "tip_0001_0.png"});
  EXPECT_EQ(
      FileLines(home / "Uploaded.log"),
      (std::vector<std::string>{"Shared as S_000001",
                                "Sever returns: Duplicate post, shared before as S_000001."}));
  // A refused post is not recorded as uploaded.
  EXPECT_EQ(FileLines(home / "UploadedList.ini"),
            std::vector<std::string>{"Notes\\tip_0001*Shared as S_000001"});
}

TEST_F(ShareUploadTest, UserWithoutBatchRightIsRefused) {
  WriteGroup("Notes", {{"tip_0001", "One", "text"}});
  auto kb = StartKb(1);
  // Changed after StartKb, so the upload must use the settings as they are at the click. Bob's
  // login is valid but lacks the batch right.
  kb->Settings.ForumUser = "bob";
  kb->Settings.ForumPassword = "pw";
  frontEnd.yesNoAnswers = {true};
  mnUploadAllClick(*kb);
  // The refusal is the only message: no "Upload finished" summary follows it.
  EXPECT_EQ(frontEnd.messages,
            std::vector<std::string>{"User (bob) has no right to do batch upload!"});
  EXPECT_EQ(frontEnd.LastStatus(), "User (bob) has no right to do batch upload!");
  EXPECT_TRUE(ServerTitles().empty());
}

TEST_F(ShareUploadTest, SharingGroupAndReadOnlyGroupsAreRefused) {
  // Must be written before StartKb reads it. It makes Shared the second group and System the
  // third; their categories differ, and so do the refusals.
  WriteBytes(home / "Brindle.ini",
             "[Notes]\r\nFolder=Notes\r\n[Shared]\r\nFolder=Shared\r\nCategory=Share\r\n"
             "[System]\r\nFolder=System\r\nCategory=sys\r\n");
  WriteGroup("System", {{"tip_0001", "One", "A system post."}});
  auto kb = StartKb(2);
  // Yes is ready for both batch clicks, so a refusal cannot be mistaken for a declined question.
  frontEnd.yesNoAnswers = {true, true};
  mnUploadAllClick(*kb);
  piUploadOneClick(*kb, "S_000001", "x");
  kb->SelectGroupByNumber(3);
  mnUploadAllClick(*kb);
  piUploadOneClick(*kb, "tip_0001", "One");
  // Two messages per group, first from the batch click and then from the single upload: both ways
  // in must refuse.
  EXPECT_EQ(frontEnd.messages, (std::vector<std::string>{"You can not upload posts in this group.",
                                                         "You can not upload posts in this group.",
                                                         "Can not do this to this group.",
                                                         "Can not do this to this group."}));
  EXPECT_TRUE(ServerTitles().empty());
}

TEST_F(ShareUploadTest, OnePostWithoutBatchRight) {
  // Bob may share single posts without the batch right. One attachment name holds a blank, to show
  // that names are reported whole.
  WriteGroup("Notes",
             {{"tip_0012", "Mine", "A post of bob's.\r\n[at:\"a b.zip\"] [at:\"c.png\"]"}});
  auto kb = StartKb(1);
  kb->Settings.ForumUser = "bob";
  kb->Settings.ForumPassword = "pw";
  piUploadOneClick(*kb, "12", "Mine");  // the older number form of the name
  EXPECT_EQ(frontEnd.messages,
            std::vector<std::string>{
                "Shared as S_000001\r\nThese attachments stay on this computer (the server "
                "takes text only): a b.zip, c.png"});
  // The call gave "12", but the record holds the full name tip_0012. That is how the next call,
  // made with the full name, finds it.
  EXPECT_EQ(FileLines(home / "UploadedList.ini"),
            std::vector<std::string>{"Notes\\tip_0012*Shared as S_000001"});

  frontEnd.messages.clear();
  piUploadOneClick(*kb, "tip_0012", "Mine");
  EXPECT_EQ(frontEnd.messages, std::vector<std::string>{"Skip: tip_0012 * Mine"});
}

TEST_F(ShareUploadTest, OnePostWithAWrongPasswordShowsTheRefusal) {
  WriteGroup("Notes", {{"tip_0001", "Mine", "Some text."}});
  auto kb = StartKb(1);
  kb->Settings.ForumPassword = "wrong";
  piUploadOneClick(*kb, "tip_0001", "Mine");
  // The text after "ERR=" in the server's reply is shown behind a fixed prefix.
  EXPECT_EQ(frontEnd.messages,
            std::vector<std::string>{"Error message: Wrong user name or password."});
  // Nothing is recorded, so the post can be uploaded once the password is right.
  EXPECT_EQ(ReadBytes(home / "UploadedList.ini"), "");
}

TEST_F(ShareUploadTest, OnePostSkipsAnEmptyPostAndAKnownFingerprint) {
  const std::string known = "Known words of a shared post.";
  WriteGroup("Notes", {{"tip_0002", "Known", known}, {"tip_0001", "Empty", " "}});
  auto kb = StartKb(1);
  // The fingerprint is put into the client's list only and the server does not know it. The upload
  // is stopped by this list, whose entries are a fingerprint, a blank and an id.
  kb->SharedFingerprints.Add(FingerprintOf(known) + " 7");
  piUploadOneClick(*kb, "tip_0001", "Empty");
  piUploadOneClick(*kb, "tip_0002", "Known");
  EXPECT_EQ(frontEnd.messages,
            (std::vector<std::string>{"Empty post.", "Duplicate post.tip_0002 * Known"}));
  EXPECT_TRUE(ServerTitles().empty());
}

TEST_F(ShareUploadTest, StopEndsTheBatchBetweenPosts) {
  WriteGroup("Notes",
             {{"tip_0002", "Two", "Second post text."}, {"tip_0001", "One", "First post text."}});
  auto kb = StartKb(1);
  frontEnd.yesNoAnswers = {true};
  // The batch handles pending events as it goes. Asking for a stop once the first post's status
  // shows lets that post finish and be logged, and keeps the second from being sent.
  frontEnd.onPendingEvents = [&](int) {
    if (frontEnd.LastStatus() == "Shared as S_000001")
      kb->Operations().RequestStop();
  };
  mnUploadAllClick(*kb);
  EXPECT_EQ(ServerTitles(), std::vector<std::string>{"S_000001 : One"});
  EXPECT_EQ(FileLines(home / "Uploaded.log"), std::vector<std::string>{"Shared as S_000001"});
}

TEST_F(ShareUploadTest, ForumUserSettingsKeepThePasswordOnCancel) {
  auto kb = StartKb(1);
  // The first answer is for the user name; the second, std::nullopt, cancels the password
  // question.
  frontEnd.textAnswers = {std::string("carol"), std::nullopt};
  mnShareDownloadClick(*kb);  // answered No: nothing happens
  EXPECT_EQ(kb->Settings.ForumUser, "alice");
  // An empty password opens the settings first; the user name changes, the password stays.
  kb->Settings.ForumPassword.clear();
  // No such post exists, yet no message complains: with the password still empty the call ends
  // before it looks at the post.
  piUploadOneClick(*kb, "tip_0001", "x");
  EXPECT_EQ(kb->Settings.ForumUser, "carol");
  EXPECT_TRUE(kb->Settings.ForumPassword.empty());
  EXPECT_TRUE(frontEnd.messages.empty());
}

}  // namespace
}  // namespace brindle::test

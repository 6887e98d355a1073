#include "catalogue/post_operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "catalogue/topic_entry.h"
#include "kb_fixture.h"
#include "support/tmpfs_mount.h"
#include "util/error_text.h"
#include "util/file_stamp.h"

namespace brindle::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

class PostOperationsTest : public TKbTest {
 protected:
  // Notes comes first and is the group StartKb selects by default; System is the read-only one.
  // The knowledge base is not started here, so a test can still write Index.txt before it is
  // loaded.
  void SetUp() override {
    TKbTest::SetUp();
    WriteGroups("[Notes]\r\nFolder=notes\r\n[System]\r\nFolder=sys\r\nCategory=Sys\r\n");
  }
  // Ends in a slash, so that file names can be appended directly.
  std::string Folder() const { return home / "notes/"; }
  TPostChanges NewPostChanges(const std::string& title, const std::string& body) {
    TPostChanges changes;
    changes.Title = title;
    changes.Body = body;
    // SavePost writes only the parts that are flagged as changed; a new post needs both.
    changes.TitleChanged = changes.BodyChanged = true;
    return changes;
  }
};

TEST_F(PostOperationsTest, SavingANewPostNamesItAndSavesAgainToTheSameFile) {
  WriteBytes(Folder() + "Index.txt", "C_000004 : four\r\n");
  auto kb = StartKb();
  TOpenPost post;
  TSaveResult result = SavePost(*kb, post, NewPostChanges("  Hello  ", "body\r\n"));
  EXPECT_TRUE(result.Saved);
  EXPECT_EQ(post.PostFileName, Folder() + "C_000005.txt");
  EXPECT_EQ(result.Status, "New file has been saved to " + post.PostFileName);
  EXPECT_EQ(post.TopicIndex, 1);
  EXPECT_EQ(ReadBytes(post.PostFileName), "body\r\n");
  EXPECT_EQ(ReadBytes(Folder() + "Index.txt"), "C_000005 : Hello\r\nC_000004 : four\r\n");

  // The second save of the same open post keeps its name.
  result = SavePost(*kb, post, NewPostChanges("Hello again", "body 2\r\n"));
  EXPECT_EQ(result.Status, "File saved. " + post.PostFileName);
  EXPECT_EQ(ReadBytes(post.PostFileName), "body 2\r\n");
  EXPECT_THAT(EntriesOf(kb->TopicList.Entries()),
              ElementsAre("C_000005 : Hello again", "C_000004 : four"));
}

// The group has no Index.txt, so numbering would begin at 1; that file exists without being
// listed, and the new post moves on to 2.
TEST_F(PostOperationsTest, ANewPostNeverReplacesAFile) {
  WriteBytes(Folder() + "C_000001.txt", "an unlisted post");
  auto kb = StartKb();
  TOpenPost post;
  SavePost(*kb, post, NewPostChanges("t", "new"));
  EXPECT_EQ(post.PostFileName, Folder() + "C_000002.txt");
  EXPECT_EQ(ReadBytes(Folder() + "C_000001.txt"), "an unlisted post");
}

TEST_F(PostOperationsTest, TitleLimits) {
  std::string emoji30;
  for (int i = 0; i < 30; ++i)
    emoji30 += "\x94\x39\xfc\x36";
  struct Case {
    std::string title;
    bool saved;
    std::string entry;
  } cases[] = {
      {std::string(120, 'x'), true, "C_000001 : " + std::string(120, 'x')},
      {" \t" + std::string(120, 'x') + "\r\n", true, "C_000001 : " + std::string(120, 'x')},
      {std::string(121, 'x'), false, ""},
      // GBK characters count two bytes each: 61 of them are 122 bytes.
      {[] {
         std::string s;
         for (int i = 0; i < 61; ++i)
           s += "\xb7\xd6";
         return s;
       }(),
       false, ""},
      {"   ", true, "C_000001 :"},
      // Four-byte characters (GB18030) count four bytes each: 30 emoji fit, with a letter
      // more they do not.
      {emoji30, true, "C_000001 : " + emoji30},
      {"x" + emoji30, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.size());
    std::filesystem::remove_all(Folder());
    frontEnd.messages.clear();
    auto kb = StartKb();
    TOpenPost post;
    const TSaveResult result = SavePost(*kb, post, NewPostChanges(c.title, "b"));
    EXPECT_EQ(result.Saved, c.saved);
    if (c.saved) {
      EXPECT_THAT(EntriesOf(kb->TopicList.Entries()), ElementsAre(c.entry));
    } else {
      EXPECT_THAT(frontEnd.messages, ElementsAre("Topis is longer than 120 chars."));
      EXPECT_EQ(post.TopicIndex, -1);
      EXPECT_FALSE(PathExists(Folder() + "C_000001.txt"));
    }
  }
}

// A post listed with a title over the limit (imported, say) can still be saved when its title
// is left as it is; a title typed over the limit is refused.
TEST_F(PostOperationsTest, AListedLongTitleIsKeptAndATypedOneRefused) {
  const std::string longTitle(130, 't');
  WriteBytes(Folder() + "Index.txt", "tip_0001 : " + longTitle + "\r\n");
  WriteBytes(Folder() + "tip_0001.txt", "old body");
  auto kb = StartKb();
  TOpenPost post{Folder() + "tip_0001.txt", 0};
  TPostChanges bodyOnly{longTitle, "new body", true, false};
  EXPECT_TRUE(SavePost(*kb, post, bodyOnly).Saved);
  EXPECT_EQ(ReadBytes(Folder() + "tip_0001.txt"), "new body");
  EXPECT_THAT(frontEnd.messages,
              ElementsAre(testing::StartsWith("The title of this post is longer than 120")));

  frontEnd.messages.clear();
  TPostChanges retitled{longTitle + "x", "newer body", true, true};
  EXPECT_FALSE(SavePost(*kb, post, retitled).Saved);
  EXPECT_THAT(frontEnd.messages, ElementsAre("Topis is longer than 120 chars."));
  EXPECT_EQ(ReadBytes(Folder() + "tip_0001.txt"), "new body");
}

TEST_F(PostOperationsTest, SavingAnExistingPostWritesOnlyWhatChanged) {
  WriteBytes(Folder() + "Index.txt", "tip_0002 : two\r\ntip_0001 : one\r\n");
  WriteBytes(Folder() + "tip_0002.txt", "old body");
  auto kb = StartKb();
  TOpenPost post{Folder() + "tip_0002.txt", 0};

  TPostChanges changes;
  changes.Title = "retitled";
  changes.Body = "ignored body";
  changes.TitleChanged = true;
  EXPECT_TRUE(SavePost(*kb, post, changes).Saved);
  EXPECT_EQ(ReadBytes(post.PostFileName), "old body");
  EXPECT_EQ(kb->TopicList.Entries().Get(0), "tip_0002 : retitled");

  changes.TitleChanged = false;
  changes.BodyChanged = true;
  changes.Body = "new body";
  changes.Title = "not written";
  EXPECT_TRUE(SavePost(*kb, post, changes).Saved);
  EXPECT_EQ(ReadBytes(post.PostFileName), "new body");
  EXPECT_EQ(kb->TopicList.Entries().Get(0), "tip_0002 : retitled");

  // A post file path without a name.
  TOpenPost nameless{Folder() + ".txt", 0};
  changes.TitleChanged = true;
  changes.BodyChanged = false;
  EXPECT_FALSE(SavePost(*kb, nameless, changes).Saved);
  EXPECT_EQ(frontEnd.messages.back(), "File name cannot be null.");
}

TEST_F(PostOperationsTest, ReadOnlyGroupsRefuseNewPosts) {
  auto kb = StartKb(2);
  EXPECT_FALSE(MayChangePosts(*kb));
  EXPECT_EQ(frontEnd.LastStatus(), kReadOnlyGroupRefusal);
  // No answer is queued, as a read-only group refuses before the user is asked.
  EXPECT_FALSE(DeletePost(*kb, "C_000001"));
}

TEST_F(PostOperationsTest, ViewAndEditOpenTheFolderFile) {
  auto kb = StartKb();
  // A bare number is taken as a tip post and padded to four digits: 12 becomes tip_0012.
  EXPECT_EQ(PostToView(*kb, "12").FileName, Folder() + "tip_0012.txt");
  const TPostToOpen edit = PostToEdit(*kb, "C_000003");
  EXPECT_EQ(edit.FileName, Folder() + "C_000003.txt");
  // A folder group opens its own file for editing, unlike a parked group, whose text is only
  // viewed.
  EXPECT_FALSE(edit.ReadOnly);
}

TEST_F(PostOperationsTest, ReadingAPostWholeOrItsFirstBytes) {
  auto kb = StartKb();
  // The file is written after the start and is not in the topic list; reading goes by the post's
  // name alone.
  WriteBytes(Folder() + "C_000003.txt", "line one\r\nline two\r\n");
  EXPECT_EQ(ReadPostText(*kb, "C_000003"), "line one\r\nline two\r\n");
  EXPECT_EQ(ReadPostText(*kb, "C_000003", 4), "line");
  // A limit above the file's 20 bytes gives the whole text.
  EXPECT_EQ(ReadPostText(*kb, "C_000003", 1000), "line one\r\nline two\r\n");
  EXPECT_EQ(ReadPostText(*kb, "C_000009", 4), "");  // no file: nothing, no error
}

TEST_F(PostOperationsTest, DeletingAPost) {
  WriteBytes(Folder() + "Index.txt",
             "tip_10000 : long\r\ntip_1000 : short\r\ntip_0003 : missing file\r\n");
  WriteBytes(Folder() + "tip_1000.txt", "x");
  WriteBytes(Folder() + "tip_10000.txt", "y");
  auto kb = StartKb();

  // The user declines: nothing changes.
  frontEnd.yesNoAnswers = {false};
  EXPECT_FALSE(DeletePost(*kb, "tip_1000"));
  EXPECT_TRUE(PathExists(Folder() + "tip_1000.txt"));

  // The trash fails: the entry and the file stay, and the user is told.
  frontEnd.trashWorks = false;
  frontEnd.yesNoAnswers = {true};
  frontEnd.messages.clear();
  EXPECT_FALSE(DeletePost(*kb, "tip_1000"));
  EXPECT_EQ(kb->TopicList.Entries().Count(), 3);
  EXPECT_EQ(frontEnd.messages, std::vector<std::string>{"The post " + Folder() +
                                                        "tip_1000.txt could not be moved to the "
                                                        "trash; it stays where it is."});
  frontEnd.trashWorks = true;

  // The whole name is matched: tip_1000 is deleted, not tip_10000.
  frontEnd.yesNoAnswers = {true};
  EXPECT_TRUE(DeletePost(*kb, " tip_1000 "));
  EXPECT_FALSE(PathExists(Folder() + "tip_1000.txt"));
  EXPECT_TRUE(PathExists(Folder() + "tip_10000.txt"));
  EXPECT_EQ(ReadBytes(Folder() + "Index.txt"), "tip_10000 : long\r\ntip_0003 : missing file\r\n");

  // A listed post without its file: the question, then only the entry goes.
  frontEnd.yesNoAnswers = {true};
  EXPECT_TRUE(DeletePost(*kb, "tip_0003"));
  EXPECT_THAT(frontEnd.events, Contains("question: Delete this empty post? -> yes"));
  EXPECT_THAT(EntriesOf(kb->TopicList.Entries()), ElementsAre("tip_10000 : long"));

  // A name that is not listed does nothing.
  EXPECT_FALSE(DeletePost(*kb, "tip_9999"));
}

// A post open in the post window that another program changes before it is saved.
class GuardedSaveTest : public PostOperationsTest {
 protected:
  // The order matters: the files must exist before the knowledge base loads the index, and the
  // post is opened last so that it records this state.
  void SetUp() override {
    PostOperationsTest::SetUp();
    WriteBytes(Folder() + "Index.txt", "C_000001 : first\r\n");
    WriteBytes(File(), "opened text\r\n");
    kb = StartKb();
    post = Opened();
  }
  // The post as the post window opens it.
  TOpenPost Opened() const {
    TOpenPost opened;
    opened.PostFileName = File();
    opened.TopicIndex = 0;
    // Records the file's present state and the title as the reference for later saves. Tests
    // therefore call this before they change anything from outside.
    GuardOpenPost(opened, "first");
    return opened;
  }
  std::string File() const { return Folder() + "C_000001.txt"; }
  // Another program writes the post (a larger text, so its stamp surely differs).
  void ChangeOutside() { WriteBytes(File(), "their longer text\r\n"); }
  TSaveResult SaveMine() {
    TPostChanges changes;
    changes.Title = "first";
    changes.Body = "my text\r\n";
    // Only the body is flagged; the title matches the index and is not written.
    changes.BodyChanged = true;
    return SavePost(*kb, post, changes);
  }

  std::unique_ptr<TKnowledgeBase> kb;
  TOpenPost post;
};

TEST_F(GuardedSaveTest, AnUnchangedFileIsSavedWithoutAQuestion) {
  EXPECT_TRUE(SaveMine().Saved);
  EXPECT_EQ(ReadBytes(File()), "my text\r\n");
  // The saved text is the new reference: saving again asks nothing either.
  EXPECT_TRUE(SaveMine().Saved);
  EXPECT_TRUE(frontEnd.choiceAnswers.empty());
  for (const std::string& event : frontEnd.events)
    EXPECT_EQ(event.find("choice:"), std::string::npos) << event;
}

TEST_F(GuardedSaveTest, TheThreeAnswersToAnOutsideChange) {
  // The choices are 0 to overwrite the other text, 1 to reload it and 2 to save mine as a new
  // post. After 1 or -1 the save reports failure and the file keeps the other program's text.
  struct Case {
    int choice;
    bool saved, reload;
    std::string file;  // C_000001.txt afterwards
    bool newPost;      // my text went to a new post
  } cases[] = {
      {0, true, false, "my text\r\n", false},
      {1, false, true, "their longer text\r\n", false},
      {2, true, false, "their longer text\r\n", true},
      {-1, false, false, "their longer text\r\n", false},  // closed without choosing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    WriteBytes(File(), "opened text\r\n");
    // Opened anew in each round, because a save changes the reference state and choice 2 also
    // points `post` at another file.
    post = Opened();
    ChangeOutside();
    frontEnd.choiceAnswers = {c.choice};
    const TSaveResult result = SaveMine();
    EXPECT_EQ(result.Saved, c.saved);
    EXPECT_EQ(result.ReloadRequested, c.reload);
    EXPECT_EQ(ReadBytes(File()), c.file);
    EXPECT_EQ(post.PostFileName != File(), c.newPost);
    if (c.newPost) {
      EXPECT_EQ(ReadBytes(post.PostFileName), "my text\r\n");
    }
  }
}

TEST_F(GuardedSaveTest, ATitleChangedOutsideAsksToo) {
  // The index changes after the post was opened with the title "first", while its text file stays
  // the same; the title alone must raise the question.
  WriteBytes(Folder() + "Index.txt", "C_000001 : their title\r\n");
  TPostChanges changes;
  changes.Title = "my title";
  changes.TitleChanged = true;
  frontEnd.choiceAnswers = {0};
  EXPECT_TRUE(SavePost(*kb, post, changes).Saved);
  EXPECT_EQ(ReadBytes(Folder() + "Index.txt"), "C_000001 : my title\r\n");
  // An empty queue proves that the choice was really asked for.
  EXPECT_TRUE(frontEnd.choiceAnswers.empty());
}

TEST_F(GuardedSaveTest, APostDeletedMeanwhileIsOfferedAsANewPost) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    WriteBytes(File(), "opened text\r\n");
    post = Opened();
    // Removed after opening, so the save finds a file gone that was there before. The test below
    // removes it first and gets no question.
    std::filesystem::remove(File());
    frontEnd.yesNoAnswers = {yes};
    const TSaveResult result = SaveMine();
    EXPECT_EQ(result.Saved, yes);
    // Holds for both answers: even a "yes" writes to a new file and does not bring back the old
    // name.
    EXPECT_FALSE(PathExists(File()));
    if (yes) {
      EXPECT_NE(post.PostFileName, File());
      EXPECT_EQ(ReadBytes(post.PostFileName), "my text\r\n");
      // The new post must be in the topic list too, not just on disk.
      EXPECT_GE(kb->TopicList.FindPostName(PostNameOf(post.PostFileName)), 0);
    }
  }
}

// A listed post whose file is missing when it is opened is written by the save.
TEST_F(GuardedSaveTest, AFileMissingWhenOpenedIsWrittenWithoutAQuestion) {
  // The reference state is taken without the file, so its absence at the save is no outside
  // change.
  std::filesystem::remove(File());
  post = Opened();
  EXPECT_TRUE(SaveMine().Saved);
  EXPECT_EQ(ReadBytes(File()), "my text\r\n");
  EXPECT_TRUE(frontEnd.yesNoAnswers.empty());
}

TEST_F(GuardedSaveTest, ASaveWhileTheLockIsHeldIsRefusedWithoutWriting) {
  // Kept in a named variable so that the lock lasts to the end of the test; a temporary would be
  // destroyed before the save.
  const TWriteLock held = kb->LockForWriting();
  EXPECT_THROW(SaveMine(), EKnowledgeBaseBusy);
  // The old text shows that the lock is requested before the post file is touched.
  EXPECT_EQ(ReadBytes(File()), "opened text\r\n");
}

// Whether any question was asked (a Yes/No box or a choice).
bool AskedAnything(const TScriptedFrontEnd& frontEnd) {
  for (const std::string& event : frontEnd.events) {
    if (event.starts_with("question:") || event.starts_with("choice:"))
      return true;
  }
  return false;
}

// The post was written, then its list could not be: the retry takes the written post for
// its own, not for another program's change.
TEST_F(GuardedSaveTest, AListThatCouldNotBeWrittenAsksNothingWhenSavedAgain) {
  std::filesystem::remove(Folder() + "Index.txt");
  std::filesystem::create_directory(Folder() + "Index.txt");
  TPostChanges changes;
  changes.Title = "my title";
  changes.Body = "my text\r\n";
  changes.BodyChanged = changes.TitleChanged = true;
  EXPECT_THROW(SavePost(*kb, post, changes), EFileError);
  EXPECT_EQ(ReadBytes(File()), "my text\r\n");
  std::filesystem::remove(Folder() + "Index.txt");
  WriteBytes(Folder() + "Index.txt", "C_000001 : first\r\n");

  EXPECT_TRUE(SavePost(*kb, post, changes).Saved);
  EXPECT_EQ(ReadBytes(Folder() + "Index.txt"), "C_000001 : my title\r\n");
  EXPECT_EQ(post.PostFileName, File());
  EXPECT_FALSE(AskedAnything(frontEnd));
}

// A knowledge base on a small file system of its own, which a test fills up.
class FullDiskSaveTest : public GuardedSaveTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "mounting a small file system needs root";
    mount = std::make_unique<TTmpfsMount>(home.Path(), 1 << 20);
    if (!mount->Mounted())
      GTEST_SKIP() << mount->Failure();
    GuardedSaveTest::SetUp();
  }

  std::unique_ptr<TTmpfsMount> mount;
};

// A save that failed on a full disk changed nothing the next save compares: once space is
// freed, saving again writes the text without asking.
TEST_F(FullDiskSaveTest, ASaveThatFailedOnAFullDiskIsSavedAgainWithoutAQuestion) {
  const struct {
    const char* what;
    bool body, title;
  } cases[] = {{"text", true, false}, {"title", false, true}, {"text and title", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(Folder() + "Index.txt", "C_000001 : first\r\n");
    WriteBytes(File(), "opened text\r\n");
    kb = StartKb();
    post = Opened();
    frontEnd.events.clear();
    const TFileStamp postStamp = FileStampOf(File());
    const TFileStamp indexStamp = FileStampOf(Folder() + "Index.txt");
    TPostChanges changes;
    changes.Title = c.title ? "my title" : "first";
    changes.Body = "my text\r\n";
    changes.BodyChanged = c.body;
    changes.TitleChanged = c.title;
    // The change time's clock ticks coarsely: a touch after this would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    mount->Fill();
    try {
      SavePost(*kb, post, changes);
      ADD_FAILURE() << "saved on a full disk";
    } catch (const EFileError& error) {
      EXPECT_EQ(
          UserErrorText(error, frontEnd),
          "Writing file error! " + (c.body ? File() : Folder() + "Index.txt") + " (disk full)");
    }
    EXPECT_EQ(FileStampOf(File()), postStamp);
    EXPECT_EQ(FileStampOf(Folder() + "Index.txt"), indexStamp);
    mount->Free();

    const TSaveResult saved = SavePost(*kb, post, changes);
    EXPECT_TRUE(saved.Saved);
    EXPECT_EQ(ReadBytes(File()), c.body ? "my text\r\n" : "opened text\r\n");
    EXPECT_EQ(ReadBytes(Folder() + "Index.txt"),
              c.title ? "C_000001 : my title\r\n" : "C_000001 : first\r\n");
    EXPECT_FALSE(AskedAnything(frontEnd));
  }
}

}  // namespace
}  // namespace brindle::test

// A search told what changed by a change journal shows what comparing every stamp shows:
// when the journal answers, when it fails or lost track, for posts reached through links, and
// for a folder put in the place of another. The same with a real Watchman where one is
// installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "index/folder_journal.h"
#include "index/search_index.h"
#include "index/watchman_journal.h"
#include "search/index_build.h"
#include "search/topic_search.h"
#include "support/group_home.h"
#include "support/scripted_frontend.h"
#include "support/temp_dir.h"

namespace brindle {
namespace {

using test::HitTexts;
using test::TGroupHome;
using test::TScriptedFrontEnd;
using test::WriteBytes;

// A journal that tells what the test says changed, and counts what it was asked. Its clocks
// name the history they belong to: one that lost track starts a new one.
class TScriptedJournal : public TFolderJournal {
 public:
  std::optional<std::string> Clock(const std::string&) override {
    ++clocks;
    if (!answers)
      return std::nullopt;
    return ClockNow();
  }
  std::optional<TJournalChanges> ChangedSince(const std::string&,
                                              const std::string& clock) override {
    ++queries;
    const std::string history = "c:" + std::to_string(history_) + ":";
    if (!answers || clock.rfind(history, 0) != 0)
      return std::nullopt;
    const size_t since = std::stoul(clock.substr(history.size()));
    TJournalChanges told{ClockNow(), {}};
    told.Files.assign(changes_.begin() + static_cast<long>(since), changes_.end());
    return told;
  }
  // The file `file` of the folder changed.
  void Changed(const std::string& file) { changes_.push_back(file); }
  // Changes went unseen: no clock given before answers for what came after it.
  void LoseTrack() {
    ++history_;
    changes_.clear();
  }

  bool answers = true;  // false: it gives no answer, though it sees every change
  int clocks = 0;
  int queries = 0;

 private:
  std::string ClockNow() const {
    return "c:" + std::to_string(history_) + ":" + std::to_string(changes_.size());
  }
  int history_ = 0;
  std::vector<std::string> changes_;
};

// The hits of a search for `word` with the index or reading every post.
std::vector<std::string> Hits(TKnowledgeBase& kb, const std::string& word, bool useIndex) {
  SearchTopics(kb, {word, TSearchKind::FullText, TSearchScope::ThisGroup,
                    useIndex ? TIndexPolicy::AsItStands : TIndexPolicy::ReadEveryPost});
  return HitTexts(kb);
}

class FolderJournal : public ::testing::Test {
 protected:
  FolderJournal() {
    for (int n = 1; n <= 6; ++n)
      home.AddPost("tip_000" + std::to_string(n), "Post " + std::to_string(n),
                   n % 2 ? "a haystack here" : "nothing");
    journal = std::make_shared<TScriptedJournal>();
  }
  std::unique_ptr<TKnowledgeBase> OpenIndexed(std::shared_ptr<TFolderJournal> with) {
    auto kb = home.Open(frontEnd);
    kb->SearchIndexFolder = cache.Path();
    kb->SearchIndexJournal = std::move(with);
    return kb;
  }
  std::string Post(const std::string& name) const { return home.GroupFolder() + name + ".txt"; }
  // Writes a post and tells the journal.
  void Write(const std::string& name, const std::string& text) {
    WriteBytes(Post(name), text);
    journal->Changed(name + ".txt");
  }
  // The hits with the index equal those of reading every post; returns them.
  std::vector<std::string> Checked(TKnowledgeBase& kb, const std::string& word) {
    const std::vector<std::string> indexed = Hits(kb, word, true);
    EXPECT_EQ(indexed, Hits(kb, word, false)) << word;
    return indexed;
  }

  TGroupHome home;
  test::TTempDir cache;
  test::TTempDir outside;
  TScriptedFrontEnd frontEnd;
  std::shared_ptr<TScriptedJournal> journal;
};

TEST_F(FolderJournal, AnsweredChangesGiveTheResultsOfComparingEveryStamp) {
  const auto kb = OpenIndexed(journal);
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  EXPECT_EQ(journal->clocks, 1);  // the build compared every stamp and kept the clock
  EXPECT_EQ(Checked(*kb, "haystack").size(), 3u);
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"an edit of the same size at once", [&] { Write("tip_0001", "a pinstack here"); }},
      {"a new text", [&] { Write("tip_0002", "haystack now"); }},
      {"a post removed",
       [&] {
         std::remove(Post("tip_0003").c_str());
         journal->Changed("tip_0003.txt");
       }},
      {"a post made a link to a file elsewhere",
       [&] {
         WriteBytes(outside / "target.txt", "nothing");
         std::remove(Post("tip_0004").c_str());
         ASSERT_EQ(::symlink((outside / "target.txt").c_str(), Post("tip_0004").c_str()), 0);
         journal->Changed("tip_0004.txt");
       }},
      // The journal sees no change of the folder: the link is read again each time.
      {"the file a link leads to changed", [&] { WriteBytes(outside / "target.txt", "haystack"); }},
      {"files that are no posts",
       [&] {
         journal->Changed("Index.txt");
         journal->Changed("notes.doc");
         journal->Changed("sub/tip_0005.txt");
       }},
      {"nothing", [] {}},
  };
  for (const auto& step : steps) {
    step.change();
    const int clocks = journal->clocks;
    const int queries = journal->queries;
    Checked(*kb, "haystack");
    Checked(*kb, "pinstack");
    EXPECT_EQ(journal->clocks, clocks) << step.what << ": every stamp compared";
    EXPECT_GT(journal->queries, queries) << step.what;
  }
  // tip_0005 as built, tip_0004 through its link, tip_0002 written.
  EXPECT_EQ(Hits(*kb, "haystack", true), (std::vector<std::string>{"1:2", "2:2", "4:2"}));
}

// A journal that cannot tell (it lost track, it gives no answer) leaves the search to the
// comparison of every stamp; after no answer no clock is kept, so the next search compares
// every stamp too and keeps the journal's clock again.
TEST_F(FolderJournal, AJournalInDoubtLeavesItToTheStamps) {
  const auto kb = OpenIndexed(journal);
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  Checked(*kb, "haystack");
  WriteBytes(Post("tip_0002"), "pinstack unseen");
  journal->LoseTrack();
  int clocks = journal->clocks;
  EXPECT_EQ(Checked(*kb, "pinstack").size(), 1u);
  EXPECT_EQ(journal->clocks, clocks + 1);

  journal->answers = false;
  Write("tip_0004", "pinstack unanswered");
  EXPECT_EQ(Checked(*kb, "pinstack").size(), 2u);
  journal->answers = true;
  Write("tip_0006", "pinstack reported");
  clocks = journal->clocks;
  EXPECT_EQ(Checked(*kb, "pinstack").size(), 3u);
  EXPECT_EQ(journal->clocks, clocks + 1);

  const int queries = journal->queries;
  Write("tip_0005", "told");
  EXPECT_EQ(Checked(*kb, "told").size(), 1u);
  EXPECT_GT(journal->queries, queries);
  EXPECT_EQ(journal->clocks, clocks + 1);
}

// Another folder put in the group's place has a history of its own.
TEST_F(FolderJournal, AFolderPutInPlaceIsComparedInFull) {
  const auto kb = OpenIndexed(journal);
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  Checked(*kb, "haystack");
  const std::string folder = home.GroupFolder();
  const std::string moved = home.Home() + "moved";
  std::filesystem::copy(folder, moved);
  WriteBytes(moved + "/tip_0002.txt", "haystack in the copy");
  std::filesystem::remove_all(folder);
  std::filesystem::rename(moved, folder);
  const int clocks = journal->clocks;
  EXPECT_EQ(Checked(*kb, "haystack").size(), 4u);
  EXPECT_EQ(journal->clocks, clocks + 1);
}

// A Watchman of the test's own (its own socket and state), where one is installed.
class TWatchmanServer {
 public:
  explicit TWatchmanServer(const std::string& folder) : folder_(folder) { Start(); }
  ~TWatchmanServer() { Stop(); }
  std::string Socket() const { return folder_ + "sock"; }

  void Start() {
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string sock = "--sockname=" + Socket();
      const std::string state = "--statefile=" + folder_ + "state";
      const std::string log = "--logfile=" + folder_ + "log";
      const std::string pid = "--pidfile=" + folder_ + "pid";
      ::execlp("watchman", "watchman", "--foreground", "--no-save-state", sock.c_str(),
               state.c_str(), log.c_str(), pid.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Ready once its socket is there.
    for (int i = 0; i < 200 && ::access(Socket().c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  void Stop() {
    if (pid_ <= 0)
      return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    std::remove(Socket().c_str());
  }

 private:
  std::string folder_;
  pid_t pid_ = -1;
};

bool WatchmanInstalled() {
  return std::system("command -v watchman >/dev/null 2>&1") == 0;
}

// Counts what a real journal was asked and what it answered.
class TCountingJournal : public TFolderJournal {
 public:
  explicit TCountingJournal(std::string socket) : socket_(std::move(socket)) {}
  std::optional<std::string> Clock(const std::string& folder) override {
    ++clocks;
    return TWatchmanJournal(socket_).Clock(folder);
  }
  std::optional<TJournalChanges> ChangedSince(const std::string& folder,
                                              const std::string& clock) override {
    auto changes = TWatchmanJournal(socket_).ChangedSince(folder, clock);
    answered += changes.has_value();
    return changes;
  }
  int clocks = 0;
  int answered = 0;

 private:
  std::string socket_;
};

TEST_F(FolderJournal, WatchmanAnswersAndItsFallBackAgree) {
  if (!WatchmanInstalled())
    GTEST_SKIP() << "watchman is not installed";
  test::TTempDir state;
  TWatchmanServer server(state.Path());
  const auto counting = std::make_shared<TCountingJournal>(server.Socket());
  const auto kb = OpenIndexed(counting);
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  // The first clock asked Watchman to watch the folder; it answers once it does.
  for (int i = 0; i < 100 && !TWatchmanJournal(server.Socket()).Clock(home.GroupFolder()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(TWatchmanJournal(server.Socket()).Clock(home.GroupFolder()));
  Checked(*kb, "haystack");  // compares every stamp and keeps Watchman's clock

  WriteBytes(Post("tip_0001"), "a pinstack here");
  WriteBytes(Post("tip_0002"), "haystack \xb0\xa1 now");
  std::remove(Post("tip_0003").c_str());
  WriteBytes(home.GroupFolder() + "esc\x1b back\\slash.txt", "haystack");
  int answered = counting->answered;
  EXPECT_EQ(Checked(*kb, "haystack"), (std::vector<std::string>{"1:2", "4:2"}));
  EXPECT_EQ(Checked(*kb, "pinstack"), (std::vector<std::string>{"5:2"}));
  EXPECT_GT(counting->answered, answered);

  // Watchman stopped: the stamps decide.
  server.Stop();
  WriteBytes(Post("tip_0004"), "haystack while stopped");
  EXPECT_EQ(Checked(*kb, "haystack").size(), 3u);
  // Started afresh: it knows nothing of the clock kept, and the stamps decide again.
  server.Start();
  WriteBytes(Post("tip_0006"), "haystack after the start");
  answered = counting->answered;
  EXPECT_EQ(Checked(*kb, "haystack").size(), 4u);
  EXPECT_EQ(counting->answered, answered);
}

// A start keeps the look of a folder whose post files are all listed with Watchman's clock;
// the next start asks Watchman instead of reading the folder: a post file dropped in is
// listed, another file leaves the list as it is, and with Watchman stopped the folder is read.
TEST_F(FolderJournal, UnlistedPostFilesAreFoundThroughWatchmanAndWithoutIt) {
  if (!WatchmanInstalled())
    GTEST_SKIP() << "watchman is not installed";
  test::TTempDir state;
  TWatchmanServer server(state.Path());
  for (int i = 0; i < 100 && !TWatchmanJournal(server.Socket()).Clock(home.GroupFolder()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(TWatchmanJournal(server.Socket()).Clock(home.GroupFolder()));
  const auto count = [&] {
    TKnowledgeBase kb(frontEnd);
    kb.SearchIndexFolder = cache.Path();
    kb.SearchIndexJournal = std::make_shared<TWatchmanJournal>(server.Socket());
    kb.Start(std::nullopt);
    return kb.TopicList.Entries().Count();
  };
  EXPECT_EQ(count(), 6);
  WriteBytes(home.GroupFolder() + "notes.ini", "not a post");
  EXPECT_EQ(count(), 6);
  WriteBytes(Post("tip_0007"), "Dropped in\r\n");
  EXPECT_EQ(count(), 7);
  server.Stop();
  WriteBytes(Post("tip_0008"), "Dropped in while stopped\r\n");
  EXPECT_EQ(count(), 8);
}

// A journal that finds several folders unwatched in one run asks Watchman to watch each of
// them, so that the next run has every folder's journal.
TEST(WatchmanJournal, EveryFolderFoundUnwatchedInOneRunIsWatchedAfterIt) {
  if (!WatchmanInstalled())
    GTEST_SKIP() << "watchman is not installed";
  test::TTempDir state;
  test::TTempDir first;
  test::TTempDir second;
  TWatchmanServer server(state.Path());
  TWatchmanJournal journal(server.Socket());
  EXPECT_FALSE(journal.Clock(first.Path()));
  EXPECT_FALSE(journal.Clock(second.Path()));
  for (const test::TTempDir* folder : {&first, &second}) {
    bool watched = false;
    for (int i = 0; i < 100 && !watched; ++i) {
      watched = TWatchmanJournal(server.Socket()).Clock(folder->Path()).has_value();
      if (!watched)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(watched) << folder->Path();
  }
}

}  // namespace
}  // namespace brindle

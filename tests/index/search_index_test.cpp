// The full-text search index: the same results, marks, rows and statuses as reading every
// post, for every kind of query, and a fall-back to reading every post whenever the index
// cannot be trusted.
#include "index/search_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/parking.h"
#include "catalogue/post_operations.h"
#include "catalogue/topic_entry.h"
#include "import/folder_import.h"
#include "index/query.h"
#include "index/trigram_text.h"
#include "search/folder_watch.h"
#include "search/index_build.h"
#include "search/topic_search.h"
#include "support/child_process.h"
#include "support/group_home.h"
#include "support/scripted_frontend.h"
#include "support/temp_dir.h"
#include "util/files.h"
#include "util/strtools.h"
#include "util/unique_fd.h"

namespace brindle {
namespace {

using test::HitTexts;
using test::TGroupHome;
using test::TScriptedFrontEnd;
using test::WriteBytes;

// What a search shows: the hits with their marks, the view and the statuses (the time spent
// left out).
struct TShown {
  std::vector<std::string> hits;
  bool filtered;
  int rows;
  std::vector<std::string> statuses;
  bool operator==(const TShown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TShown& shown) {
  for (const std::string& hit : shown.hits)
    out << hit << ' ';
  out << "| rows " << shown.rows << " |";
  for (const std::string& status : shown.statuses)
    out << ' ' << status;
  return out;
}

TShown Search(TKnowledgeBase& kb, TScriptedFrontEnd& frontEnd, const std::string& query,
              bool useIndex) {
  frontEnd.statuses.clear();
  SearchTopics(kb, {query, TSearchKind::FullText, TSearchScope::ThisGroup,
                    useIndex ? TIndexPolicy::AsItStands : TIndexPolicy::ReadEveryPost});
  std::vector<std::string> statuses;
  for (const std::string& status : frontEnd.statuses)
    statuses.push_back(std::regex_replace(status, std::regex("time spent: \\d+s"), "time"));
  return {HitTexts(kb), kb.TopicList.Filtered(), kb.TopicList.ViewRowCount(), statuses};
}

// The posts of the small groups below, by name: title and text. The topic list holds them
// greatest name first: tip_0006 .. tip_0001 are entries 0 .. 5, C_000009 .. C_000007 6 .. 8.
const struct {
  const char* name;
  const char* title;
  std::string body;
} kPosts[] = {
    {"tip_0001", "How to CREATE a Form", "body one"},
    {"tip_0002", "OnPaint", "handle on paint of a form; Needle in CAPITALS"},
    {"tip_0003", "Taskbar", "hide the taskbar button with a form style"},
    {"tip_0004", "Threads", "create a thread, say \"hi\" to it"},
    {"tip_0005", "GBK", "\xB0\xA1\xB0\xA2 and \xC4\xE3\xBA\xC3 text"},
    {"tip_0006", "Binary", std::string("\0\xff needle\0 zero", 15)},
    {"C_000007", "Long", std::string(3000, 'x') + " haystack needle " + std::string(3000, 'y')},
    {"C_000008", "Empty", ""},
    {"C_000009", "Mixed case", "Haystack NEEDLE Form"},
};

// The posts the index file names for `word`, read through a connection of its own, so that
// nothing is refreshed first.
std::vector<std::string> IndexedNames(const TGroupSearchIndex& index, const std::string& word) {
  std::vector<std::string> names =
      TIndexStore(index.FilePath()).Candidates(RequiredTrigramsQuery({word}));
  std::sort(names.begin(), names.end());
  return names;
}

class SearchIndex : public ::testing::TestWithParam<const char*> {
 protected:
  SearchIndex() : home({{"Posts", "Posts", GetParam()}}) {
    for (const auto& post : kPosts)
      home.AddPost(post.name, post.title, post.body);
  }
  std::unique_ptr<TKnowledgeBase> OpenIndexed() {
    auto kb = home.Open(frontEnd);
    kb->SearchIndexFolder = cache.Path();
    return kb;
  }
  TGroupSearchIndex& Index(TKnowledgeBase& kb) { return *kb.SearchIndex(); }

  TGroupHome home;
  test::TTempDir cache;
  TScriptedFrontEnd frontEnd;
};

// Every query shows exactly what reading every post shows.
TEST_P(SearchIndex, SameResultsAsReadingEveryPost) {
  const auto kb = OpenIndexed();
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  const char* queries[] = {
      "needle",               // in text, with different letter case
      "NEEDLE haystack",      // two words, any order
      "\"haystack needle\"",  // a phrase
      "\"needle haystack\"",  // a phrase that is not there
      "form -paint",          // an exclusion
      "-\"on paint\" form",   // an excluded phrase
      "-needle",              // exclusion only
      "on",                   // short word
      "a b",                  // short words
      "xxx",                  // a word in one long post
      "xxxxxxxxxx yyyyy",     // repeated trigrams
      "tip_0002",             // the entry's name
      "CREATE",               // title and text
      "say 'hi'",             // a quoted word
      "'\"hi\"'",             // a phrase holding double quotes
      "\xB0\xA1\xB0\xA2",     // GBK
      "\xA1\xB0\xA2",         // across a double-byte boundary: only in a Sys group
      "\xC4\xE3\xBA",         // half a character at the end
      "\xff ne",              // a high byte
      "needle \"\" zero",     // an empty word ends the query
      "nothing-like-this",    // in no post
      "eedle zer",            // inside words
  };
  for (const char* query : queries) {
    const TShown scanned = Search(*kb, frontEnd, query, false);
    EXPECT_EQ(Search(*kb, frontEnd, query, true), scanned) << query;
  }
}

// The index narrows: a rare word's candidates are the posts that hold its trigrams.
TEST_P(SearchIndex, RareWordsNarrowTheSearch) {
  const auto kb = OpenIndexed();
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  const int entries = kb->TopicList.Entries().Count();
  const struct {
    const char* query;
    bool narrows;
  } cases[] = {
      {"haystack", true}, {"-haystack", false},         {"ha", false},
      {"e", false},       {"\"on paint\" -form", true}, {"and", true},
  };
  for (const auto& c : cases) {
    const auto candidates = Index(*kb).Candidates(TQuery(c.query), entries);
    EXPECT_EQ(candidates.has_value(), c.narrows) << c.query;
  }
  const auto candidates = Index(*kb).Candidates(TQuery("HAYSTACK"), entries);
  ASSERT_TRUE(candidates);
  EXPECT_EQ(candidates->Count(), 2u);
  EXPECT_TRUE(candidates->MayMatch("C_000007"));
  EXPECT_TRUE(candidates->MayMatch("C_000009"));
  EXPECT_FALSE(candidates->MayMatch("tip_0001"));
  EXPECT_TRUE(candidates->MayMatch("../tip_0001"));  // not a file of the folder: read it
  EXPECT_TRUE(candidates->MayMatch("INDEX"));        // the topic list is not indexed: read it
}

// Posts changed by another program between two searches are found by their new text and no
// longer by their old one, also when the size stays the same and within one clock tick.
TEST_P(SearchIndex, PostsChangedOutsideAreSeen) {
  const auto kb = OpenIndexed();
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  EXPECT_EQ(Search(*kb, frontEnd, "haystack", true).hits, (std::vector<std::string>{"6:2", "8:2"}));
  WriteBytes(home.GroupFolder() + "C_000009.txt", "Pinstack NEEDLE Form");
  std::remove((home.GroupFolder() + "C_000007.txt").c_str());
  WriteBytes(home.GroupFolder() + "tip_0001.txt", "a haystack now");
  const TShown indexed = Search(*kb, frontEnd, "haystack", true);
  EXPECT_EQ(indexed.hits, (std::vector<std::string>{"5:2"}));
  EXPECT_EQ(indexed, Search(*kb, frontEnd, "haystack", false));
  EXPECT_EQ(Search(*kb, frontEnd, "pinstack", true).hits, (std::vector<std::string>{"6:2"}));
}

// A watched folder: only the posts reported changed are read again before a search.
TEST_P(SearchIndex, WatchedFolderReadsReportedPosts) {
  const auto kb = OpenIndexed();
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  Index(*kb).SetWatched(true);
  WriteBytes(home.GroupFolder() + "tip_0003.txt", "a haystack too");
  Index(*kb).PostChanged("tip_0003");
  EXPECT_EQ(Search(*kb, frontEnd, "haystack", true).hits,
            (std::vector<std::string>{"3:2", "6:2", "8:2"}));
  WriteBytes(home.GroupFolder() + "tip_0004.txt", "a haystack as well");
  Index(*kb).FolderChanged();
  EXPECT_EQ(Search(*kb, frontEnd, "haystack", true).hits,
            (std::vector<std::string>{"2:2", "3:2", "6:2", "8:2"}));
}

// A check by another connection (the desktop program's worker thread) leaves the index fresh:
// the next search reads only the posts the watch reported since the check began. A watch that
// lost track meanwhile, or a check that did not finish, leaves it to be compared in full.
TEST_P(SearchIndex, CheckedByAnotherConnection) {
  const auto kb = OpenIndexed();
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  TGroupSearchIndex& index = Index(*kb);
  index.SetWatched(true);
  EXPECT_FALSE(index.Fresh());
  WriteBytes(home.GroupFolder() + "tip_0001.txt", "a haystack before");
  index.CheckStarting();
  index.PostChanged("tip_0001");
  TGroupSearchIndex worker(cache.Path(), index.Source());
  ASSERT_TRUE(worker.Update({}));
  WriteBytes(home.GroupFolder() + "tip_0002.txt", "a haystack after");
  index.PostChanged("tip_0002");
  index.PostChanged("Index");  // the topic list, rewritten: no post
  WriteBytes(home.GroupFolder() + "tip_0003.txt", "a haystack unreported");
  index.CheckEnded(true, worker.FreshGeneration());
  EXPECT_TRUE(index.Fresh());
  EXPECT_EQ(Search(*kb, frontEnd, "haystack", true).hits,
            (std::vector<std::string>{"4:2", "5:2", "6:2", "8:2"}));
  // Only the reported posts were read: the unreported change waits for a full comparison.
  EXPECT_EQ(IndexedNames(index, "unreported"), std::vector<std::string>{});
  EXPECT_EQ(index.IndexedPosts(), 9);

  const struct {
    const char* what;
    bool lostTrack;
    bool upToDate;
  } cases[] = {{"watch lost track", true, true}, {"check not finished", false, false}};
  for (const auto& c : cases) {
    index.CheckStarting();
    if (c.lostTrack)
      index.FolderChanged();
    index.CheckEnded(c.upToDate, worker.FreshGeneration());
    EXPECT_FALSE(index.Fresh()) << c.what;
  }
  const TShown indexed = Search(*kb, frontEnd, "haystack", true);
  EXPECT_EQ(indexed, Search(*kb, frontEnd, "haystack", false));
  EXPECT_EQ(indexed.hits.size(), 5u);
}

// A deleted, damaged or half-built index: the search reads every post and shows nothing
// wrong; the status tells a file that cannot be used, with its size and why; the next build
// makes a usable index again.
TEST_P(SearchIndex, UntrustedIndexFallsBackAndRebuilds) {
  const struct {
    const char* what;
    std::function<void(TGroupSearchIndex&)> spoil;
    bool exists;
    bool unusable;
  } cases[] = {
      {"deleted", [](TGroupSearchIndex& index) { std::remove(index.FilePath().c_str()); }, false,
       false},
      {"damaged",
       [](TGroupSearchIndex& index) {
         std::string bytes = test::ReadBytes(index.FilePath());
         for (size_t at = 100; at < bytes.size(); at += 7)
           bytes[at] = '\x5a';
         WriteBytes(index.FilePath(), bytes);
       },
       true, true},
      {"not a database",
       [](TGroupSearchIndex& index) { WriteBytes(index.FilePath(), std::string(8192, '\x5a')); },
       true, true},
      {"half-built",
       [](TGroupSearchIndex& index) {
         std::remove(index.FilePath().c_str());
         TIndexWork work;
         work.BatchPosts = 3;
         work.Stopping = [] { return true; };
         EXPECT_FALSE(index.Update(work));
         EXPECT_EQ(index.IndexedPosts(), 3);
       },
       true, false},
  };
  for (const auto& c : cases) {
    TShown expected;
    {
      const auto kb = OpenIndexed();
      ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
      expected = Search(*kb, frontEnd, "haystack", false);
      c.spoil(Index(*kb));
    }
    // The next run finds the spoilt index.
    const auto kb = OpenIndexed();
    const TIndexStatus status = Index(*kb).Status();
    EXPECT_EQ(status.Exists, c.exists) << c.what;
    EXPECT_FALSE(status.Complete) << c.what;
    const auto size =
        static_cast<int64_t>(c.exists ? test::ReadBytes(Index(*kb).FilePath()).size() : 0);
    EXPECT_EQ(status.FileBytes, size) << c.what;
    if (c.unusable) {
      EXPECT_EQ(status.Unusable.rfind("search index " + Index(*kb).FilePath() + ": ", 0), 0u)
          << c.what << ": " << status.Unusable;
      EXPECT_NE(status.Unusable.find("a page is not as it was written"), std::string::npos)
          << c.what << ": " << status.Unusable;
    } else {
      EXPECT_EQ(status.Unusable, "") << c.what;
    }
    frontEnd.messages.clear();
    EXPECT_FALSE(Index(*kb).Candidates(TQuery("haystack"), 9)) << c.what;
    EXPECT_EQ(Search(*kb, frontEnd, "haystack", true), expected) << c.what;
    EXPECT_TRUE(frontEnd.messages.empty()) << c.what;
    ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready) << c.what;
    EXPECT_TRUE(Index(*kb).Candidates(TQuery("haystack"), 9)) << c.what;
    EXPECT_EQ(Search(*kb, frontEnd, "haystack", true), expected) << c.what;
  }
}

// Other states of the index renamed over the file again and again while searches refresh and
// read it: every search shows what reading every post shows. (A connection reopened under a
// caller that still held the old one made such searches crash.)
TEST_P(SearchIndex, AFileReplacedDuringSearchesChangesNoResult) {
  const auto kb = OpenIndexed();
  const std::string file = Index(*kb).FilePath();
  // An index from before a post changed, which a search brings up to date, and the current one.
  const std::string post = home.GroupFolder() + "tip_0003.txt";
  WriteBytes(post, "a haystack of old text");
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  const std::string older = test::ReadBytes(file);
  WriteBytes(post, kPosts[2].body);
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  const std::string current = test::ReadBytes(file);
  const char* const queries[] = {"haystack", "taskbar", "needle form"};
  std::vector<TShown> scanned;
  for (const char* query : queries)
    scanned.push_back(Search(*kb, frontEnd, query, false));

  std::atomic<bool> stop{false};
  std::thread replacer([&] {
    for (int round = 0; !stop; ++round) {
      WriteBytes(file + ".new", round % 2 == 0 ? older : current);
      std::rename((file + ".new").c_str(), file.c_str());
    }
  });
  for (int round = 0; round < 300; ++round) {
    for (size_t i = 0; i < std::size(queries); ++i)
      EXPECT_EQ(Search(*kb, frontEnd, queries[i], true), scanned[i]) << queries[i];
  }
  stop = true;
  replacer.join();
}

// A watched, fresh index that another program wrote over in place with an older state of the
// file (the same inode, no post changed): the next search does not trust it after reading only
// the reported posts.
TEST_P(SearchIndex, AFreshIndexWrittenOverInPlaceIsComparedAgain) {
  const auto kb = OpenIndexed();
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  const std::string file = Index(*kb).FilePath();
  const std::string older = test::ReadBytes(file);
  Index(*kb).SetWatched(true);
  WriteBytes(home.GroupFolder() + "tip_0003.txt", "a haystack too");
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  ASSERT_TRUE(Index(*kb).Fresh());
  const TShown scanned = Search(*kb, frontEnd, "haystack", false);
  ASSERT_EQ(scanned.hits, (std::vector<std::string>{"3:2", "6:2", "8:2"}));
  ASSERT_EQ(Search(*kb, frontEnd, "haystack", true), scanned);

  WriteBytes(file, older);
  EXPECT_EQ(Search(*kb, frontEnd, "haystack", true), scanned);
  EXPECT_FALSE(Index(*kb).Fresh());
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  EXPECT_EQ(Search(*kb, frontEnd, "haystack", true), scanned);
}

// A builder killed while it commits leaves the file part one state, part another, which no
// page shows, and its mark in the lock file: the next builder deletes the file and builds it
// anew. Reading meanwhile (Ready, Status) changes nothing.
TEST_P(SearchIndex, AFileLeftByACommitCutOffIsBuiltAnew) {
  const auto kb = OpenIndexed();
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  const std::string file = Index(*kb).FilePath();
  const std::string older = test::ReadBytes(file);
  WriteBytes(home.GroupFolder() + "tip_0003.txt", "a haystack too");
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  std::string torn = test::ReadBytes(file);
  ASSERT_EQ(torn.size() % 4096, 0u);
  for (size_t page = 1; page < torn.size() / 4096 && page < older.size() / 4096; page += 2)
    torn.replace(page * 4096, 4096, older, page * 4096, 4096);
  WriteBytes(file, torn);
  WriteBytes(file + ".lock", "c");

  const TShown scanned = Search(*kb, frontEnd, "haystack", false);
  // Reading changes nothing, whatever it finds.
  Index(*kb).Ready();
  Index(*kb).Status();
  EXPECT_EQ(test::ReadBytes(file), torn);
  EXPECT_FALSE(Index(*kb).Candidates(TQuery("haystack"), 9));
  EXPECT_NE(test::ReadBytes(file), torn);
  EXPECT_EQ(test::ReadBytes(file + ".lock"), "");
  EXPECT_EQ(Search(*kb, frontEnd, "haystack", true), scanned);
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  EXPECT_TRUE(Index(*kb).Candidates(TQuery("haystack"), 9));
  EXPECT_EQ(Search(*kb, frontEnd, "haystack", true), scanned);
}

// A build on a worker thread makes the same index; a search meanwhile reads every post.
TEST_P(SearchIndex, BackgroundBuild) {
  const auto kb = OpenIndexed();
  const TShown expected = Search(*kb, frontEnd, "haystack", false);
  {
    TBackgroundIndexBuild build(cache.Path(), Index(*kb).Source());
    EXPECT_EQ(Search(*kb, frontEnd, "haystack", true), expected);
    while (!build.Finished())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(build.Result(), TIndexBuildResult::Ready) << build.Error();
    EXPECT_EQ(build.Done(), 9);
  }
  EXPECT_TRUE(Index(*kb).Candidates(TQuery("haystack"), 9));
  EXPECT_EQ(Search(*kb, frontEnd, "haystack", true), expected);
}

TEST_P(SearchIndex, StatusCountsStalePosts) {
  const auto kb = OpenIndexed();
  EXPECT_FALSE(Index(*kb).Status().Exists);
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  TIndexStatus status = Index(*kb).Status();
  EXPECT_TRUE(status.Complete);
  EXPECT_EQ(status.Posts, 9);  // the posts, not Index.txt
  EXPECT_EQ(status.Stale, 0);
  EXPECT_GT(status.FileBytes, 0);
  WriteBytes(home.GroupFolder() + "tip_0001.txt", "changed and longer");
  std::remove((home.GroupFolder() + "tip_0002.txt").c_str());
  WriteBytes(home.GroupFolder() + "new.txt", "new");
  EXPECT_EQ(Index(*kb).Status().Stale, 3);
}

// Saving, deleting and importing index the posts in the same operation: the index file names
// them before any search, nothing is stale, and searches show what reading every post shows.
TEST_P(SearchIndex, PostsWrittenByTheProgramAreIndexedAtOnce) {
  if (*GetParam() != '\0')
    GTEST_SKIP() << "posts of a Sys group cannot be deleted or imported";
  const auto kb = OpenIndexed();
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  TOpenPost created;
  ASSERT_TRUE(SavePost(*kb, created, {"New one", "a fresh gadget", true, true}).Saved);
  TOpenPost edited{home.GroupFolder() + "C_000009.txt", 6};
  ASSERT_TRUE(SavePost(*kb, edited, {"", "Pinstack NEEDLE Form", true, false}).Saved);
  frontEnd.yesNoAnswers = {true};
  ASSERT_TRUE(DeletePost(*kb, "C_000007"));
  test::TTempDir source;
  WriteBytes(source / "Index.txt", "1 : Imported\r\n");
  WriteBytes(source / "tip_0001.txt", "an imported gadget");
  TImportLogLines log;
  ASSERT_EQ(ImportPosts(*kb, source.Path(), {"1 : Imported"}, log).imported, 1);

  const TGroupSearchIndex& index = Index(*kb);
  const std::vector<std::string> gadgets = IndexedNames(index, "gadget");
  ASSERT_EQ(gadgets.size(), 2u);
  EXPECT_TRUE(std::count(gadgets.begin(), gadgets.end(), PostNameOf(created.PostFileName)));
  EXPECT_EQ(IndexedNames(index, "pinstack"), std::vector<std::string>{"C_000009"});
  EXPECT_EQ(IndexedNames(index, "haystack"), std::vector<std::string>{});
  EXPECT_EQ(Index(*kb).Status().Stale, 0);
  for (const char* query : {"gadget", "haystack", "pinstack", "needle"})
    EXPECT_EQ(Search(*kb, frontEnd, query, true), Search(*kb, frontEnd, query, false)) << query;
  EXPECT_EQ(Search(*kb, frontEnd, "gadget", true).hits.size(), 2u);
  EXPECT_TRUE(Search(*kb, frontEnd, "haystack", true).hits.empty());
}

// A save never waits for a worker that writes the index, nor fails on a damaged index: the
// post is left to the next search's check, which finds it.
TEST_P(SearchIndex, SavingLeavesABusyOrDamagedIndexToTheNextCheck) {
  const struct {
    const char* what;
    std::function<void(TKnowledgeBase&)> spoil;
    bool fileKept;
  } cases[] = {
      {"busy", [this](TKnowledgeBase& kb) { kb.SearchIndexBusyFolders.insert(home.GroupFolder()); },
       true},
      {"damaged",
       [](TKnowledgeBase& kb) {
         WriteBytes(kb.SearchIndex()->FilePath(), std::string(8192, '\x5a'));
       },
       false},
  };
  for (const auto& c : cases) {
    const auto kb = OpenIndexed();
    ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready) << c.what;
    c.spoil(*kb);
    frontEnd.messages.clear();
    TOpenPost edited{home.GroupFolder() + "tip_0003.txt", 3};
    EXPECT_TRUE(SavePost(*kb, edited, {"", "a gizmo " + std::string(c.what), true, false}).Saved)
        << c.what;
    EXPECT_TRUE(frontEnd.messages.empty()) << c.what;
    const std::string file = Index(*kb).FilePath();
    EXPECT_EQ(::access(file.c_str(), F_OK) == 0, c.fileKept) << c.what;
    if (c.fileKept) {
      EXPECT_TRUE(IndexedNames(Index(*kb), "gizmo").empty()) << c.what;
    }
    kb->SearchIndexBusyFolders.clear();
    const TShown found = Search(*kb, frontEnd, "gizmo", true);
    EXPECT_EQ(found.hits, std::vector<std::string>{"3:2"}) << c.what;
    EXPECT_EQ(found, Search(*kb, frontEnd, "gizmo", false)) << c.what;
    // Restore the post for the next case.
    WriteBytes(home.GroupFolder() + "tip_0003.txt", kPosts[2].body);
  }
}

// One builder writes an index file at a time, across processes. While another holds it (here
// the test, through the lock a builder takes), a search's own build and the search itself read
// every post without an error; "Build search index" waits for the other builder, then builds.
TEST_P(SearchIndex, AnotherBuilderIsWaitedForOrLeftAlone) {
  const auto kb = OpenIndexed();
  const std::string lockPath = Index(*kb).FilePath() + ".lock";
  MakeDirPath(cache.Path());
  auto otherBuilder =
      std::make_unique<TUniqueFd>(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_EQ(::flock(otherBuilder->Get(), LOCK_EX), 0);

  frontEnd.messages.clear();
  EXPECT_EQ(BuildSearchIndex(*kb, TIndexBuildCaller::Search), TIndexBuildResult::Busy);
  EXPECT_TRUE(frontEnd.messages.empty());
  EXPECT_NE(frontEnd.LastStatus().find("is being built by another program. The search reads "
                                       "every post."),
            std::string::npos)
      << frontEnd.LastStatus();
  EXPECT_THROW(Index(*kb).Update({}), EIndexBusy);
  const TShown scanned = Search(*kb, frontEnd, "needle", false);
  EXPECT_EQ(Search(*kb, frontEnd, "needle", true), scanned);

  // The command waits, processing events, until the other builder lets go.
  int waits = 0;
  frontEnd.onPendingEvents = [&](int) {
    if (++waits == 3)
      otherBuilder.reset();
  };
  EXPECT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  EXPECT_GE(waits, 3);
  EXPECT_TRUE(frontEnd.messages.empty());
  EXPECT_EQ(Search(*kb, frontEnd, "needle", true), scanned);
}

// A build that fails for a reason other than the index file (here the memory a post too large
// to read needs) says what went wrong and names the index file and the folder it read, on this
// thread and on a worker alike. Run in a child process whose address space is limited.
TEST(SearchIndexBuild, AFailureOutsideTheIndexNamesTheFolderAndTheIndex) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit";
#endif
  TGroupHome home;
  home.AddPost("C_000001", "small", "a small post");
  home.AddPost("C_000002", "large", "");
  // A sparse file: reading it costs no disk, holding it more memory than the child may have.
  ASSERT_EQ(::truncate((home.GroupFolder() + "C_000002.txt").c_str(), 256 << 20), 0);
  test::TTempDir cache;
  const std::string shown = cache / "shown.txt";
  test::TChildProcess child([&](const std::function<void()>&) {
    TScriptedFrontEnd frontEnd;
    auto kb = home.Open(frontEnd);
    kb->SearchIndexFolder = cache.Path();
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    std::ifstream status("/proc/self/statm");
    size_t pages = 0;
    status >> pages;
    limit.rlim_cur = pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) + (64 << 20);
    ::setrlimit(RLIMIT_AS, &limit);
    const TIndexBuildResult result = BuildSearchIndex(*kb);
    TBackgroundIndexBuild build(cache.Path(), kb->SearchIndex()->Source());
    while (!build.Finished())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    WriteBytes(shown, std::to_string(static_cast<int>(result)) + "\n" +
                          (frontEnd.messages.empty() ? "" : frontEnd.messages.back()) + "\n" +
                          std::to_string(static_cast<int>(build.Result())) + "\n" + build.Error() +
                          "\n");
    return 0;
  });
  ASSERT_EQ(child.Finish(), 0);
  const std::string failure =
      "search index " +
      GroupCacheFilePath(cache.Path(), {false, home.GroupFolder(), "", ""}, ".trigrams") +
      ": cannot index the posts of " + home.GroupFolder() + ": Cannot allocate memory";
  const std::string failed = std::to_string(static_cast<int>(TIndexBuildResult::Failed));
  EXPECT_EQ(test::ReadBytes(shown),
            failed + "\n" + failure + "\n" + failed + "\n" + failure + "\n");
}

INSTANTIATE_TEST_SUITE_P(Groups, SearchIndex, ::testing::Values("", "Sys"), [](const auto& test) {
  return std::string(*test.param ? test.param : "Plain");
});

// The watch names the posts written, moved and deleted in each folder, and nothing else; a
// folder no longer kept is no longer heard of.
TEST(FolderWatch, NamesChangedPostsByFolder) {
  test::TTempDir folder;
  test::TTempDir other;
  WriteBytes(folder / "old.txt", "old");
  WriteBytes(folder / "gone.txt", "gone");
  TFolderWatches watches;
  ASSERT_TRUE(watches.Add(folder.Path()));
  ASSERT_TRUE(watches.Add(other.Path()));
  EXPECT_TRUE(watches.Add(other.Path()));  // already watched
  EXPECT_FALSE(watches.Add(folder.Path() + "missing/"));
  EXPECT_TRUE(watches.ReadChanges().empty());
  WriteBytes(folder / "new.txt", "new");
  WriteBytes(folder / "note.doc", "not a post");
  std::rename((folder / "old.txt").c_str(), (folder / "renamed.txt").c_str());
  std::remove((folder / "gone.txt").c_str());
  WriteBytes(other / "C_000001.txt", "elsewhere");
  std::map<std::string, TFolderChanges> changes = watches.ReadChanges();
  ASSERT_EQ(changes.size(), 2u);
  std::vector<std::string>& posts = changes[folder.Path()].posts;
  std::sort(posts.begin(), posts.end());
  posts.erase(std::unique(posts.begin(), posts.end()), posts.end());
  EXPECT_EQ(posts, (std::vector<std::string>{"gone", "new", "old", "renamed"}));
  EXPECT_FALSE(changes[folder.Path()].everything);
  const std::vector<std::string>& elsewhere = changes[other.Path()].posts;
  EXPECT_EQ(std::set<std::string>(elsewhere.begin(), elsewhere.end()),
            std::set<std::string>{"C_000001"});

  watches.KeepOnly({other.Path()});
  EXPECT_FALSE(watches.Watching(folder.Path()));
  WriteBytes(folder / "later.txt", "later");
  changes = watches.ReadChanges();
  EXPECT_FALSE(changes.contains(folder.Path()));
}

TEST(TrigramText, BytesBecomeOneCharacterEach) {
  EXPECT_EQ(IndexedText("AbZ"), "abz");
  EXPECT_EQ(IndexedText(std::string("\0\x7f\x80\xff", 4)), "\xC4\x80\x7f\xC2\x80\xC3\xBF");
  EXPECT_EQ(RequiredTrigramsQuery({"ab", "-"}), "");
  EXPECT_EQ(RequiredTrigramsQuery({"abcd", "bcd"}), "\"abc\" AND \"bcd\"");
  EXPECT_EQ(RequiredTrigramsQuery({"a\"b"}), "\"a\"\"b\"");
}

// A parked group is searched through its index, which is valid while the library pair is
// unchanged.
TEST(ParkedSearchIndex, SearchedThroughTheIndex) {
  TGroupHome home;
  for (int n = 1; n <= 100; ++n) {
    std::string body = "post " + std::to_string(n) + (n % 10 == 0 ? " haystack" : "");
    if (n == 42)
      body += " the NEEDLE";
    home.AddPost("C_" + ZeroPad(std::to_string(n), 6), "title " + std::to_string(n), body);
  }
  TScriptedFrontEnd frontEnd;
  frontEnd.yesNoAnswers = {true, true, true};
  auto kb = home.Open(frontEnd);
  ASSERT_EQ(ParkCurrentGroup(*kb), TParkResult::Parked);
  for (int n = 1; n <= 100; ++n)
    std::remove((home.GroupFolder() + "C_" + ZeroPad(std::to_string(n), 6) + ".txt").c_str());
  test::TTempDir cache;
  kb->SearchIndexFolder = cache.Path();
  ASSERT_EQ(BuildSearchIndex(*kb), TIndexBuildResult::Ready);
  TGroupSearchIndex& index = *kb->SearchIndex();
  EXPECT_EQ(index.IndexedPosts(), 100);

  const auto candidates = index.Candidates(TQuery("needle"), 100);
  ASSERT_TRUE(candidates);
  EXPECT_EQ(candidates->Count(), 1u);
  EXPECT_TRUE(candidates->MayMatch(" c_000042 "));  // the library ignores case and blanks
  for (const char* query : {"needle", "haystack", "\"post 1\"", "-haystack", "post"}) {
    const TShown scanned = Search(*kb, frontEnd, query, false);
    EXPECT_EQ(Search(*kb, frontEnd, query, true), scanned) << query;
  }

  // Another library in the same place makes the index stale.
  WriteBytes(kb->Catalogue.GroupLibIndexPath(), "changed");
  EXPECT_FALSE(index.Candidates(TQuery("needle"), 100));
  EXPECT_EQ(index.Status().Stale, 100);
}

}  // namespace
}  // namespace brindle

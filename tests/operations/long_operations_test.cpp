// Every long operation enters through the knowledge base's one runner: while any operation
// runs (also one started from the pending events of another), each of them is refused before
// it asks a question, reads a file or reaches the network.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "catalogue/knowledge_base.h"
#include "catalogue/parking.h"
#include "import/folder_import.h"
#include "search/duplicate_check.h"
#include "search/index_build.h"
#include "search/topic_search.h"
#include "sharing/share_download.h"
#include "sharing/share_upload.h"
#include "support/group_home.h"
#include "support/scripted_frontend.h"
#include "support/temp_dir.h"

namespace brindle {
namespace {

using test::TGroupHome;
using test::TScriptedFrontEnd;

// One way into a long operation; `start` also checks what its result says, where it says
// anything.
struct TEntryPoint {
  const char* name;
  std::function<void(TKnowledgeBase&)> start;
};

class LongOperations : public ::testing::Test {
 protected:
  LongOperations() {
    for (int i = 1; i <= 3; ++i)
      home.AddPost("tip_000" + std::to_string(i), "Post " + std::to_string(i), "Some text.");
    test::WriteBytes(source / "index.txt", "7 : Seven\r\n");
    test::WriteBytes(source / "tip_0007.txt", "Imported text.");
    frontEnd.yesNoAnswers = {true, true, true};
  }

  std::vector<TEntryPoint> EntryPoints() {
    return {
        {"search",
         [](TKnowledgeBase& kb) {
           EXPECT_FALSE(SearchTopics(kb, {"post", TSearchKind::FullText}));
         }},
        {"duplicate check",
         [](TKnowledgeBase& kb) { EXPECT_FALSE(CheckDuplicates(kb, kb.Fingerprints)); }},
        {"import",
         [this](TKnowledgeBase& kb) {
           TImportLogLines log;
           EXPECT_FALSE(ImportNow(kb, source.Path(), {"7 : Seven"}, log));
           EXPECT_TRUE(log.Lines.empty());
         }},
        {"park", [](TKnowledgeBase& kb) { EXPECT_EQ(ParkCurrentGroup(kb), TParkResult::Refused); }},
        {"upload all", [](TKnowledgeBase& kb) { mnUploadAllClick(kb); }},
        {"upload one", [](TKnowledgeBase& kb) { piUploadOneClick(kb, "tip_0001", "Post 1"); }},
        {"download", [](TKnowledgeBase& kb) { mnShareDownloadClick(kb); }},
        {"index build",
         [](TKnowledgeBase& kb) { EXPECT_EQ(BuildSearchIndex(kb), TIndexBuildResult::Refused); }},
    };
  }

  // The knowledge base, with a search index folder so that an index can be built.
  std::unique_ptr<TKnowledgeBase> Open() {
    auto kb = home.Open(frontEnd);
    kb->SearchIndexFolder = source / "index-cache";
    return kb;
  }

  TGroupHome home;
  test::TTempDir source;
  TScriptedFrontEnd frontEnd;
};

TEST_F(LongOperations, EachIsRefusedWhileAnyRuns) {
  const auto kb = Open();
  for (const TOperationKind running :
       {TOperationKind::Search, TOperationKind::DuplicateCheck, TOperationKind::Import,
        TOperationKind::Park, TOperationKind::Upload, TOperationKind::Download,
        TOperationKind::IndexBuild}) {
    const std::string refusal = std::string(OperationName(running)) +
                                " is running: wait until it has finished, or press Stop.";
    for (const TEntryPoint& entry : EntryPoints()) {
      SCOPED_TRACE(std::string(entry.name) + " while " + std::string(OperationName(running)));
      ASSERT_TRUE(kb->Operations().Run(running, [&] {
        frontEnd.events.clear();
        entry.start(*kb);
        // Only the refusal: no question, no message, no progress.
        EXPECT_EQ(frontEnd.events, std::vector<std::string>{"status: " + refusal});
        EXPECT_EQ(kb->Operations().Running(), running);
      }));
      EXPECT_FALSE(kb->Operations().Busy());
    }
  }
  EXPECT_EQ(kb->TopicList.Entries().Count(), 3);  // nothing was imported
}

// The nesting that happens in the program: a click handled while a search processes its
// pending events.
TEST_F(LongOperations, OneStartedFromAnotherOnesPendingEventsIsRefused) {
  const auto kb = Open();
  int refused = 0;
  frontEnd.onPendingEvents = [&](int call) {
    if (call != 1)
      return;
    for (const TEntryPoint& entry : EntryPoints()) {
      SCOPED_TRACE(entry.name);
      const size_t before = frontEnd.statuses.size();
      entry.start(*kb);
      refused += frontEnd.statuses.size() == before + 1 &&
                 frontEnd.LastStatus().starts_with("A search is running");
    }
  };
  EXPECT_TRUE(
      SearchTopics(*kb, {"post", TSearchKind::FullText}, {std::chrono::milliseconds(0), 0}));
  EXPECT_EQ(refused, static_cast<int>(EntryPoints().size()));
  EXPECT_EQ(test::HitTexts(*kb), (std::vector<std::string>{"0:1", "1:1", "2:1"}));
}

}  // namespace
}  // namespace brindle

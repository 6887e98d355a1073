#include "search/duplicate_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fingerprint/fingerprint.h"
#include "fingerprint/keyword_dictionary.h"
#include "support/group_home.h"
#include "support/scripted_frontend.h"
#include "util/files.h"

namespace brindle {
namespace {

using test::HitTexts;
using test::TGroupHome;
using test::TScriptedFrontEnd;

// Entries come greatest name first: C_000004 is index 0.
TEST(CheckDuplicates, MarksTheLaterPostAndReports) {
  TGroupHome home;
  home.AddPost("C_000001", "First", "  Same words, same words.\r\n");
  home.AddPost("C_000002", "Other", "other text");
  home.AddPost("C_000003", "Empty", " \r\n ");
  home.AddPost("C_000004", "Again", "same WORDS same words");  // same keywords and counts
  TScriptedFrontEnd frontEnd;
  const auto kb = home.Open(frontEnd);
  frontEnd.statuses.clear();
  CheckDuplicates(*kb, kb->Fingerprints);
  EXPECT_EQ(HitTexts(*kb), (std::vector<std::string>{"0:0", "3:1"}));
  EXPECT_TRUE(kb->TopicList.Filtered());
  EXPECT_EQ(kb->TopicList.ViewRowCount(), 2);
  EXPECT_EQ(
      frontEnd.statuses,
      (std::vector<std::string>{"1/4 : C_000004", "Empty post.", "3/4 : C_000002",
                                "4/4 Same MD5: 0 / 3 * First", "Done! Total 1 duplicate posts."}));
}

TEST(CheckDuplicates, EmptyGroupPostsAndStop) {
  TGroupHome home;
  for (const char* name : {"C_000001", "C_000002", "C_000003"})
    home.AddPost(name, "t", "");
  TScriptedFrontEnd frontEnd;
  const auto kb = home.Open(frontEnd);
  frontEnd.statuses.clear();
  CheckDuplicates(*kb, kb->Fingerprints);
  EXPECT_EQ(frontEnd.statuses,
            (std::vector<std::string>{"Empty post.", "Empty post.", "Empty post.",
                                      "Done! Total 0 duplicate posts."}));

  // All during the check: the loop ends before the next post and the whole list shows.
  frontEnd.statuses.clear();
  frontEnd.pendingEventCalls = 0;
  frontEnd.onPendingEvents = [&](int call) {
    if (call == 2)
      kb->Operations().RequestListAll();
  };
  CheckDuplicates(*kb, kb->Fingerprints, {std::chrono::milliseconds(0), 0});
  EXPECT_EQ(frontEnd.statuses,
            (std::vector<std::string>{"Empty post.", "Done! Total 0 duplicate posts."}));
  EXPECT_FALSE(kb->TopicList.Filtered());
  EXPECT_EQ(kb->TopicList.ViewRowCount(), 3);
}

TEST(CheckDuplicates, DictionaryDecidesAndCorruptOneRaises) {
  TGroupHome home;
  // GBK: two posts that share only the dictionary word B5E7 C4D4, and one without it. With
  // an empty dictionary all three would have no keywords at all.
  home.AddPost("C_000001", "a", "\xB5\xE7\xC4\xD4\xC4\xE3");
  home.AddPost("C_000002", "b", "\xCE\xD2\xB5\xE7\xC4\xD4");
  home.AddPost("C_000003", "c", "\xCE\xD2\xC4\xE3");  // no dictionary word
  test::WriteBytes(ProgramPath("MD5Data.dat"), EncodeDictionary("\xB5\xE7\xC4\xD4\r\n"));
  TScriptedFrontEnd frontEnd;
  const auto kb = home.Open(frontEnd);
  CheckDuplicates(*kb, kb->Fingerprints);
  EXPECT_EQ(HitTexts(*kb), (std::vector<std::string>{"1:0", "2:1"}));

  test::WriteBytes(ProgramPath("MD5Data.dat"), std::string(40, '\x11'));
  TFingerprinter corrupt;
  EXPECT_THROW(CheckDuplicates(*kb, corrupt), std::runtime_error);
}

}  // namespace
}  // namespace brindle

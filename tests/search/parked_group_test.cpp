// Search and duplicate check of a parked group read the posts through the group library.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "catalogue/parking.h"
#include "search/duplicate_check.h"
#include "search/topic_search.h"
#include "support/group_home.h"
#include "support/scripted_frontend.h"
#include "util/strtools.h"

namespace brindle {
namespace {

TEST(ParkedGroup, PostsComeFromTheLibrary) {
  test::TGroupHome home;
  for (int n = 1; n <= 100; ++n) {
    const std::string name = "C_" + ZeroPad(std::to_string(n), 6);
    // A word of its own for every post: digits break words.
    std::string body = std::string("post about ") + static_cast<char>('a' + n % 26) +
                       static_cast<char>('a' + n / 26);
    if (n == 50)
      body += " with a needle";
    if (n == 10 || n == 20)
      body = "twice the same words, the same words";
    home.AddPost(name, "title " + std::to_string(n), body);
  }
  test::TScriptedFrontEnd frontEnd;
  frontEnd.yesNoAnswers = {true, true, true};
  auto kb = home.Open(frontEnd);
  ASSERT_EQ(ParkCurrentGroup(*kb), TParkResult::Parked);
  ASSERT_TRUE(kb->Catalogue.IsParkedGroup());
  for (int n = 1; n <= 100; ++n) {
    std::remove((home.GroupFolder() + "C_" + ZeroPad(std::to_string(n), 6) + ".txt").c_str());
  }

  SearchTopics(*kb, {"needle", TSearchKind::FullText});
  ASSERT_EQ(kb->TopicList.Hits().Count(), 1);
  EXPECT_EQ(kb->TopicList.Hits()[0].TopicIndex, 50);  // C_000050, greatest name first
  EXPECT_EQ(kb->TopicList.Hits()[0].Mark, 2);

  CheckDuplicates(*kb, kb->Fingerprints);
  ASSERT_EQ(kb->TopicList.Hits().Count(), 2);
  EXPECT_EQ(kb->TopicList.Hits()[0].TopicIndex, 80);  // C_000020 came first
  EXPECT_EQ(kb->TopicList.Hits()[1].TopicIndex, 90);
  EXPECT_EQ(frontEnd.LastStatus(), "Done! Total 1 duplicate posts.");
}

}  // namespace
}  // namespace brindle

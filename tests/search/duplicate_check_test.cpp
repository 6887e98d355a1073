#include "search/duplicate_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fingerprint/fingerprint.h"
#include "fingerprint/keyword_dictionary.h"
#include "index/post_stamps.h"
#include "search/fingerprint_cache.h"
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

  // A dictionary file replaced while the program runs is read again by the next check.
  test::WriteBytes(ProgramPath("MD5Data.dat"), EncodeDictionary(""));
  CheckDuplicates(*kb, kb->Fingerprints);
  const std::vector<std::string> withTheNewDictionary = HitTexts(*kb);
  EXPECT_NE(withTheNewDictionary, (std::vector<std::string>{"1:0", "2:1"}));
  TFingerprinter fresh;
  CheckDuplicates(*kb, fresh);
  EXPECT_EQ(HitTexts(*kb), withTheNewDictionary);

  test::WriteBytes(ProgramPath("MD5Data.dat"), std::string(40, '\x11'));
  TFingerprinter corrupt;
  EXPECT_THROW(CheckDuplicates(*kb, corrupt), std::runtime_error);
}

// With a cache folder a check keeps the fingerprints, and the next one reads only the posts
// changed since; its results are those of a check that reads every post.
TEST(CheckDuplicates, KeptFingerprintsAreReusedUntilTheirPostChanges) {
  TGroupHome home;
  home.AddPost("C_000001", "First", "alpha beta alpha beta");
  home.AddPost("C_000002", "Other", "gamma delt gamma delt");
  home.AddPost("C_000003", "Again", "alpha beta alpha beta");
  // A stamp taken within two seconds of its file's change is never trusted: let them settle.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  TScriptedFrontEnd frontEnd;
  const auto kb = home.Open(frontEnd);
  const test::TTempDir cacheFolder;
  const auto check = [&](const std::string& folder) {
    kb->SearchIndexFolder = folder;
    frontEnd.statuses.clear();
    CheckDuplicates(*kb, kb->Fingerprints);
    return frontEnd.statuses;
  };
  const std::vector<std::string> unique{"1/3 : C_000003", "2/3 : C_000002",
                                        "3/3 Same MD5: 0 / 2 * First",
                                        "Done! Total 1 duplicate posts."};
  ASSERT_EQ(check(cacheFolder.Path()), unique);
  EXPECT_EQ(check(cacheFolder.Path()), unique);

  std::vector<std::string> files;
  for (const auto& file : std::filesystem::directory_iterator(cacheFolder.Path()))
    files.push_back(file.path());
  ASSERT_EQ(files.size(), 1u);
  const std::string& cacheFile = files[0];
  // C_000001's fingerprint written over C_000002's by another hand: the file's checksum no
  // longer proves it, and the check reads every post.
  std::string kept = test::ReadBytes(cacheFile);
  const size_t first = kept.rfind('\n', kept.find("\tC_000001\n"));
  const size_t other = kept.rfind('\n', kept.find("\tC_000002\n"));
  kept.replace(other + 1, 23, kept.substr(first + 1, 23));
  test::WriteBytes(cacheFile, kept);
  EXPECT_EQ(check(cacheFolder.Path()), unique);

  // The same fingerprint kept by the cache itself shows: the check took C_000002's
  // fingerprint from the file, trusted while the post's stamp holds.
  {
    const auto stampOf = [&](const std::string& name) {
      return ReadFileStamp(home.GroupFolder() + name + ".txt").value();
    };
    TFingerprintCache cache(cacheFile, FingerprintDependencies(kb->Fingerprints.DictionaryPath()));
    const std::optional<std::string_view> firstPrint = cache.Reuse("C_000001", stampOf("C_000001"));
    ASSERT_TRUE(firstPrint);
    cache.Keep("C_000002", stampOf("C_000002"), std::string(*firstPrint));
    ASSERT_TRUE(cache.Save(false));
  }
  EXPECT_EQ(
      check(cacheFolder.Path()),
      (std::vector<std::string>{"1/3 : C_000003", "2/3 Same MD5: 0 / 1 * Other",
                                "3/3 Same MD5: 0 / 2 * First", "Done! Total 2 duplicate posts."}));

  // A post changed since (same size) is read again, whatever the cache says.
  test::WriteBytes(home.GroupFolder() + "C_000002.txt", "omega zeta omega zeta");
  EXPECT_EQ(check(cacheFolder.Path()), unique);
  EXPECT_EQ(check(""), unique);
}

}  // namespace
}  // namespace brindle

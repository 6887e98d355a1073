#include "import/folder_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/group_home.h"
#include "support/scripted_frontend.h"
#include "support/temp_dir.h"
#include "util/files.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::TGroupHome;
using test::TScriptedFrontEnd;
using test::WriteBytes;
using Lines = std::vector<std::string>;

// The entries of the topic list, in list order.
Lines Entries(const TKnowledgeBase& kb) {
  Lines entries;
  for (int i = 0; i < kb.TopicList.Entries().Count(); ++i) {
    entries.emplace_back(kb.TopicList.Entries().Get(i));
  }
  return entries;
}

class FolderImport : public ::testing::Test {
 protected:
  // A source folder written on another system: names in other letter cases.
  void Source(const std::string& index, const Lines& posts) {
    WriteBytes(source / "INDEX.TXT", index);
    for (const std::string& post : posts)
      WriteBytes(source / post, "body of " + post);
  }

  TGroupHome home;
  test::TTempDir source;
  TScriptedFrontEnd frontEnd;
  TImportLogLines log;
};

TEST_F(FolderImport, ImportsNewTitlesUnderNewNames) {
  home.AddPost("tip_0041", "Seven", "old");
  Source("7 : Seven\r\n8 : seven\r\n9:Nine\nhello\r8 : seven\r\n",
         {"tip_0008.txt", "TIP_0009.TXT", "tip_hello.txt"});
  const auto kb = home.Open(frontEnd);
  const TImportCounts counts = ImportPosts(*kb, " " + source.Path() + " ",
                                           SplitSourceLines(ReadBytes(source / "INDEX.TXT")), log);
  EXPECT_EQ(counts.imported, 3);
  EXPECT_EQ(counts.ignored, 2);  // "Seven" is listed; the second "seven" was just imported
  // Each ignored line is named with the reason.
  EXPECT_EQ(log.Lines,
            (Lines{"Successfully imported:", "-----------------------",
                   "7  Ignored: the group has a post of this title.", "8 : seven", "9:Nine",
                   "hello", "8  Ignored: the group has a post of this title.", "",
                   "Import finished!", "2 files ignored!", "3 files imported successfully!!"}));
  EXPECT_EQ(Entries(*kb),
            (Lines{"tip_0044 : hello", "tip_0043 : Nine", "tip_0042 : seven", "tip_0041 : Seven"}));
  EXPECT_EQ(ReadBytes(home.GroupFolder() + "tip_0043.txt"), "body of TIP_0009.TXT");
  EXPECT_EQ(ReadBytes(home.GroupFolder() + "Index.txt"),
            "tip_0044 : hello\r\ntip_0043 : Nine\r\ntip_0042 : seven\r\ntip_0041 : Seven\r\n");
  EXPECT_EQ(frontEnd.LastStatus(), "4/5");  // the fourth of five source lines
}

// A title is listed with each control byte (byte 26, NUL, ESC, ...) as a blank, in the list
// in memory and in Index.txt; the same title read again from the source is that listed title,
// so importing a folder twice adds nothing the second time.
TEST_F(FolderImport, TitlesCompareAsTheyAreListed) {
  const struct {
    std::string line;
    std::string entry;
  } cases[] = {
      {"1 : end\x1aof file", "C_000001 : end of file"},
      {std::string("1 : nul\0byte", 12), "C_000001 : nul byte"},
      {"1 : \x1b]0;title\x07\x1b[2J", "C_000001 : ]0;title  [2J"},
      {"1 : del\x7f\x08"
       "back",
       "C_000001 : del  back"},
  };
  for (const auto& c : cases) {
    const std::string shown = testing::PrintToString(c.line);
    const TGroupHome fresh;
    Source(c.line + "\r\n", {"tip_0001.txt"});
    const auto kb = fresh.Open(frontEnd);
    const Lines lines = SplitSourceLines(ReadBytes(source / "INDEX.TXT"));
    EXPECT_EQ(ImportPosts(*kb, source.Path(), lines, log).imported, 1) << shown;
    EXPECT_EQ(Entries(*kb), (Lines{c.entry})) << shown;
    EXPECT_EQ(ReadBytes(fresh.GroupFolder() + "Index.txt"), c.entry + "\r\n") << shown;
    const TImportCounts again = ImportPosts(*kb, source.Path(), lines, log);
    EXPECT_EQ(again.imported, 0) << shown;
    EXPECT_EQ(again.ignored, 1) << shown;
    EXPECT_EQ(Entries(*kb), (Lines{c.entry})) << shown;
  }
}

TEST_F(FolderImport, MissingFilesAndEmptyLines) {
  Source("12 : Twelve\r\n\r\nC_000004 : Four\r\n", {"C_000004.txt"});
  const auto kb = home.Open(frontEnd);
  ImportPosts(*kb, source.Path(), SplitSourceLines(ReadBytes(source / "INDEX.TXT")), log);
  // An empty line names tip_0000.txt with an empty title.
  EXPECT_EQ(log.Lines,
            (Lines{"Successfully imported:", "-----------------------", "12  Failed: no such file.",
                   " Failed: no such file.", "C_000004 : Four", "", "Import finished!",
                   "2 files ignored!", "1 files imported successfully!!"}));
  // Into an empty group the names start at C_000001.
  EXPECT_EQ(Entries(*kb), Lines{"C_000001 : Four"});

  // Once the group has a post with an empty title, the empty line is ignored silently.
  log.Lines.clear();
  WriteBytes(source / "tip_0000.txt", "zero");
  Source("\r\n", {});
  ImportPosts(*kb, source.Path(), {""}, log);
  ImportPosts(*kb, source.Path(), {""}, log);
  EXPECT_EQ(Entries(*kb), (Lines{"C_000002 :", "C_000001 : Four"}));
  EXPECT_EQ(log.Lines.at(log.Lines.size() - 2), "1 files ignored!");

  // The entry of the empty title is held as Index.txt gives it back after a restart.
  TScriptedFrontEnd another;
  EXPECT_EQ(Entries(*home.Open(another)), Entries(*kb));
}

TEST_F(FolderImport, NamesReachingOutsideTheSourceAreMissing) {
  const std::string inner = source / "list/";
  WriteBytes(source / "secret.txt", "not to be imported");
  WriteBytes(inner + "index.txt", "");
  WriteBytes(inner + "sub/tip_0001.txt", "x");
  const auto kb = home.Open(frontEnd);
  const TImportCounts counts = ImportPosts(
      *kb, inner, {"../secret : a", "sub/tip_0001 : b", "sub\\tip_0001 : c", ".. : d"}, log);
  EXPECT_EQ(counts.imported, 0);
  EXPECT_EQ(counts.ignored, 4);
  EXPECT_EQ(log.Lines.at(2), "../secret  Failed: no such file.");
  EXPECT_EQ(Entries(*kb), Lines{});
}

// Where the naming rule names a file that is not there ("tip_1" becomes tip_tip_1.txt,
// "README" tip_README.txt), the file of the line's own name is taken, and the log says so;
// the rule's file wins when both are there, and the own name never reaches the source's
// index or outside the folder.
TEST_F(FolderImport, LineOwnNameIsTheFileWhenTheRuleFindsNone) {
  Source("", {"tip_1.txt", "README.txt", "tip_0002.txt", "2.txt", "../x.txt"});
  WriteBytes(source / "sub/tip_3.txt", "in a sub-folder");
  const auto kb = home.Open(frontEnd);
  const Lines lines{"tip_1 : First tip", "README : Read me", "2 : Two",
                    "INDEX : The index", "missing : Gone",   "sub/tip_3 : Below"};
  const TImportCounts counts = ImportPosts(*kb, source.Path(), lines, log);
  EXPECT_EQ(counts.imported, 3);
  EXPECT_EQ(counts.failed, 3);
  EXPECT_EQ(log.Lines, (Lines{"Successfully imported:", "-----------------------",
                              "tip_1 : First tip (from the file tip_1.txt)",
                              "README : Read me (from the file README.txt)", "2 : Two",
                              "INDEX  Failed: no such file.", "missing  Failed: no such file.",
                              "sub/tip_3  Failed: no such file.", "", "Import finished!",
                              "3 files ignored!", "3 files imported successfully!!"}));
  EXPECT_EQ(ReadBytes(home.GroupFolder() + "C_000001.txt"), "body of tip_1.txt");
  EXPECT_EQ(ReadBytes(home.GroupFolder() + "C_000002.txt"), "body of README.txt");
  EXPECT_EQ(ReadBytes(home.GroupFolder() + "C_000003.txt"), "body of tip_0002.txt");
}

// A folder without index.txt is no import source: the log says so, and not even its
// attachments are copied.
TEST_F(FolderImport, IndexMissingKeepsTheLogAndCopiesNothing) {
  log.Lines = {"earlier"};
  WriteBytes(source / "Attach/a.png", "a.png");
  const auto kb = home.Open(frontEnd);
  ImportNow(*kb, source.Path(), {"1 : One"}, log);
  EXPECT_EQ(log.Lines, (Lines{"earlier", "Index.txt not found, Import failed."}));
  EXPECT_FALSE(PathExists(home.GroupFolder() + "Attach/a.png"));
}

TEST_F(FolderImport, AttachmentsAreCopiedNeverReplaced) {
  Source("", {});
  for (const char* name : {"a.png", "b.zip", "c.txt"})
    WriteBytes(source / ("ATTACH/" + std::string(name)), name);
  WriteBytes(home.GroupFolder() + "Attach/b.zip", "kept");
  const auto kb = home.Open(frontEnd);
  EXPECT_EQ(CopyAttachments(*kb, source.Path(), log), 5);  // ".", ".." and three files
  EXPECT_EQ(ReadBytes(home.GroupFolder() + "Attach/a.png"), "a.png");
  EXPECT_EQ(ReadBytes(home.GroupFolder() + "Attach/b.zip"), "kept");
  EXPECT_EQ(log.Lines, (Lines{"", "Attachment file copy completed.", "Total: 5 .", ""}));
}

TEST_F(FolderImport, AttachFolderThatCannotBeCreated) {
  const auto kb = home.Open(frontEnd);
  WriteBytes(home.GroupFolder() + "Attach", "a file in the way");
  EXPECT_THROW(
      {
        try {
          CopyAttachments(*kb, source.Path(), log);
        } catch (const std::runtime_error& error) {
          EXPECT_EQ(std::string(error.what()), "Cannot create " + home.GroupFolder() + "Attach/");
          throw;
        }
      },
      std::runtime_error);
}

// Every imported post is in Index.txt as soon as it is copied: an import that ends half-way
// loses nothing already copied.
TEST_F(FolderImport, IndexListsEachPostOnceCopied) {
  home.AddPost("C_000001", "Old", "old");
  Source("1 : One\r\n2 : Two\r\n", {"tip_0001.txt", "tip_0002.txt"});
  const auto kb = home.Open(frontEnd);
  Lines indexDuringImport;
  frontEnd.onPendingEvents = [&](int) {
    indexDuringImport.push_back(ReadBytes(home.GroupFolder() + "Index.txt"));
  };
  ImportPosts(*kb, source.Path(), {"1 : One", "2 : Two"}, log);
  ASSERT_EQ(indexDuringImport.size(), 2u);
  EXPECT_NE(indexDuringImport[0].find("C_000002 : One\r\n"), std::string::npos);
  EXPECT_NE(indexDuringImport[1].find("C_000003 : Two\r\n"), std::string::npos);
}

// The import's batches know the folder listed by their own writes; a post file another
// program puts into the folder while the import runs is still listed by the import's end.
TEST_F(FolderImport, AFileDroppedInDuringTheImportIsListedAtItsEnd) {
  home.AddPost("C_000001", "Old", "old");
  Source("1 : One\r\n2 : Two\r\n", {"tip_0001.txt", "tip_0002.txt"});
  const auto kb = home.Open(frontEnd);
  frontEnd.onPendingEvents = [&](int) {
    if (!PathExists(home.GroupFolder() + "C_000090.txt"))
      WriteBytes(home.GroupFolder() + "C_000090.txt", "dropped by hand\r\nbody\r\n");
  };
  ImportPosts(*kb, source.Path(), {"1 : One", "2 : Two"}, log);
  EXPECT_EQ(Entries(*kb), (Lines{"C_000090 : dropped by hand", "C_000003 : Two", "C_000002 : One",
                                 "C_000001 : Old"}));
  EXPECT_EQ(ReadBytes(home.GroupFolder() + "Index.txt"),
            "C_000090 : dropped by hand\r\nC_000003 : Two\r\nC_000002 : One\r\nC_000001 : "
            "Old\r\n");
}

// An import into a group whose Index.txt has the older number-only form rewrites the file in
// the new form before it appends: an import cut short leaves a file that loads correctly.
TEST_F(FolderImport, OlderIndexIsRewrittenBeforeAppending) {
  WriteBytes(home.GroupFolder() + "Index.txt", "3 : Three\r\n12 : Twelve\r\n");
  Source("1 : One\r\n", {"tip_0001.txt"});
  const auto kb = home.Open(frontEnd);
  std::string indexDuringImport;
  frontEnd.onPendingEvents = [&](int) {
    indexDuringImport = ReadBytes(home.GroupFolder() + "Index.txt");
  };
  ImportPosts(*kb, source.Path(), {"1 : One"}, log);
  EXPECT_EQ(indexDuringImport, "tip_0012 : Twelve\r\ntip_0003 : Three\r\ntip_0013 : One\r\n");

  // What an interrupted import leaves is read back as the same list.
  TScriptedFrontEnd another;
  WriteBytes(home.GroupFolder() + "Index.txt", indexDuringImport);
  EXPECT_EQ(Entries(*home.Open(another)),
            (Lines{"tip_0013 : One", "tip_0012 : Twelve", "tip_0003 : Three"}));
}

// Past tip_9999 the greatest entry stays tip_9999 in the list's order; the names continue
// with the next free number all the same, gaps filled in order.
TEST_F(FolderImport, NamesPastTip9999) {
  home.AddPost("tip_9998", "a", "a");
  home.AddPost("tip_9999", "b", "b");
  home.AddPost("tip_10001", "c", "c");
  Source("1 : One\r\n2 : Two\r\n3 : Three\r\n", {"tip_0001.txt", "tip_0002.txt", "tip_0003.txt"});
  const auto kb = home.Open(frontEnd);
  ImportPosts(*kb, source.Path(), {"1 : One", "2 : Two", "3 : Three"}, log);
  EXPECT_EQ(Entries(*kb), (Lines{"tip_9999 : b", "tip_9998 : a", "tip_10003 : Three",
                                 "tip_10002 : Two", "tip_10001 : c", "tip_10000 : One"}));
  EXPECT_EQ(ReadBytes(home.GroupFolder() + "tip_10002.txt"), "body of tip_0002.txt");
}

TEST(SplitSourceLines, LineBreaks) {
  EXPECT_EQ(SplitSourceLines("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitSourceLines("a\r\n\r\nb\r\n"), (Lines{"a", "", "b"}));
  EXPECT_EQ(SplitSourceLines(""), Lines{});
}

}  // namespace
}  // namespace brindle

#include "notes/notes_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/parking.h"
#include "catalogue/topic_entry.h"
#include "notes/notes_import.h"
#include "support/group_home.h"
#include "support/scripted_frontend.h"
#include "support/temp_dir.h"
#include "util/files.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::TGroupHome;
using test::TGroupSpec;
using test::TScriptedFrontEnd;
using test::WriteBytes;

// What a group holds: title -> text, and attachment name -> bytes.
struct TGroupContents {
  std::multiset<std::pair<std::string, std::string>> Posts;
  std::map<std::string, std::string> Attachments;
  bool operator==(const TGroupContents&) const = default;
};

TGroupContents ContentsOfCurrentGroup(TKnowledgeBase& kb) {
  TGroupContents contents;
  const std::string folder = kb.Catalogue.GroupFolder();
  for (int i = 0; i < kb.TopicList.Entries().Count(); ++i) {
    const std::string entry(kb.TopicList.Entries().Get(i));
    contents.Posts.emplace(TopicTitle(entry), ReadBytes(folder + TopicPostName(entry) + ".txt"));
  }
  for (const char* name : {"pic.png", "notes 1.pdf"}) {
    if (PathExists(folder + "Attach/" + name))
      contents.Attachments[name] = ReadBytes(folder + "Attach/" + name);
  }
  return contents;
}

std::map<std::string, TGroupContents> ContentsByGroup(TKnowledgeBase& kb) {
  std::map<std::string, TGroupContents> groups;
  for (int number = 1; number <= kb.Catalogue.GroupCount(); ++number) {
    kb.SelectGroupByNumber(number);
    groups[kb.Catalogue.GroupName()] = ContentsOfCurrentGroup(kb);
  }
  return groups;
}

// Two groups of posts as a user keeps them: CR LF lines, GBK text, a fenced block, attachment
// markers of a picture and a file, titles that are no file names.
void FillHome(TGroupHome& home) {
  home.AddPost("C_000001", "First: a/b <c>?", "line one\r\n\r\n```cpp\r\nint a[2];\r\n```\r\n");
  home.AddPost("C_000002", "\xd6\xd0\xce\xc4 \xb1\xea\xcc\xe2",
               "\xd6\xd0\xce\xc4\r\nsee [at:\"pic.png\"] and [at:\"notes 1.pdf\"]\r\n");
  home.AddPost("C_000003", "First: a/b <c>?", "same title, another text");
  home.AddPost("C_000004", "# not a heading", "# a heading in the text\r\nend");
  WriteBytes(home.GroupFolder() + "Attach/pic.png", "PNG bytes");
  WriteBytes(home.GroupFolder() + "Attach/notes 1.pdf", "PDF bytes");
  home.AddPost("C_000001", "Other group", "text of the other group\r\n", 2);
}

const std::vector<TGroupSpec> kTwoGroups{{"Posts", "Posts", ""}, {"Second", "Second", ""}};

// Export to Markdown, then import into a new knowledge base: the same groups, titles, texts
// byte for byte and attachments.
TEST(NotesExport, MarkdownRoundTrip) {
  test::TTempDir destination;
  std::map<std::string, TGroupContents> before;
  {
    TGroupHome home(kTwoGroups);
    FillHome(home);
    TScriptedFrontEnd frontEnd;
    const auto kb = home.Open(frontEnd);
    TImportLogLines log;
    const auto counts =
        ExportGroups(*kb, destination / "out", {TExportFormat::Markdown, true}, log);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->Groups, 2);
    EXPECT_EQ(counts->Posts, 5);
    EXPECT_EQ(counts->Attachments, 2);
    // Of two posts with one title, the newer keeps the name.
    EXPECT_EQ(ReadBytes(destination / "out/Posts/First_ a_b _c__ (2).md"),
              "# First: a/b <c>?\r\n\r\nline one\r\n\r\n```cpp\r\nint a[2];\r\n```\r\n");
    EXPECT_EQ(ReadBytes(destination / "out/Posts/中文 标题.md"),
              "# 中文 标题\r\n\r\n中文\r\nsee ![pic.png](attachments/pic.png) and "
              "[notes 1.pdf](attachments/notes%201.pdf)\r\n");
    EXPECT_EQ(ReadBytes(destination / "out/Posts/attachments/notes 1.pdf"), "PDF bytes");
    before = ContentsByGroup(*kb);
  }
  TGroupHome fresh(std::vector<TGroupSpec>{{"Posts", "Posts", ""}});
  TScriptedFrontEnd frontEnd;
  const auto kb = fresh.Open(frontEnd);
  TImportLogLines log;
  const auto counts = ImportNotes(*kb, destination / "out/", {}, log);
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->Imported, 5);
  EXPECT_EQ(counts->Skipped, 0);
  EXPECT_EQ(ContentsByGroup(*kb), before);
}

// Nothing in the knowledge base changes; a destination that holds anything is refused.
TEST(NotesExport, LeavesTheKnowledgeBaseAndRefusesAFullDestination) {
  TGroupHome home(kTwoGroups);
  FillHome(home);
  test::TTempDir destination;
  const std::string index = ReadBytes(home.GroupFolder() + "Index.txt");
  const std::string groups = ReadBytes(home.Home() + "/Brindle.ini");
  TScriptedFrontEnd frontEnd;
  const auto kb = home.Open(frontEnd);
  TImportLogLines log;
  EXPECT_EQ(ExportGroups(*kb, destination / "text", {TExportFormat::Text, false}, log)->Posts, 4);
  EXPECT_EQ(ReadBytes(destination / "text/Posts/中文 标题.txt"),
            "中文\r\nsee [at:\"pic.png\"] and [at:\"notes 1.pdf\"]\r\n");
  EXPECT_EQ(kb->Catalogue.CurrentGroup(), 1);
  EXPECT_EQ(ReadBytes(home.GroupFolder() + "Index.txt"), index);
  EXPECT_EQ(ReadBytes(home.Home() + "/Brindle.ini"), groups);

  // Every group is read where it lies: the current group stays, and a group whose folder is
  // gone is exported empty without its folder being made again.
  const std::string second = kb->Catalogue.PathsOf(2).Folder;
  std::filesystem::remove_all(second);
  EXPECT_EQ(ExportGroups(*kb, destination / "all", {TExportFormat::Markdown, true}, log)->Groups,
            2);
  EXPECT_EQ(kb->Catalogue.CurrentGroup(), 1);
  EXPECT_FALSE(PathExists(second));
  EXPECT_TRUE(PathExists(destination / "all/Posts/中文 标题.md"));

  WriteBytes(destination / "full/something", "kept");
  const auto refused = ExportGroups(*kb, destination / "full", {TExportFormat::Html, true}, log);
  EXPECT_TRUE(refused->Refused);
  EXPECT_FALSE(PathExists(destination / "full/Posts"));
}

// A parked group exports from its library.
TEST(NotesExport, ParkedGroupFromItsLibrary) {
  TGroupHome home;
  for (int i = 1; i <= 100; ++i) {
    home.AddPost("C_" + std::string(6 - std::to_string(i).size(), '0') + std::to_string(i),
                 "Post " + std::to_string(i), "text " + std::to_string(i) + "\r\n");
  }
  TScriptedFrontEnd frontEnd;
  frontEnd.yesNoAnswers = {true};
  const auto kb = home.Open(frontEnd);
  ASSERT_EQ(ParkCurrentGroup(*kb), TParkResult::Parked);
  // The post files stay beside the library; the export must not read them.
  WriteBytes(home.GroupFolder() + "C_000007.txt", "changed after parking");
  test::TTempDir destination;
  TImportLogLines log;
  EXPECT_EQ(ExportGroups(*kb, destination / "out", {TExportFormat::Text, false}, log)->Posts, 100);
  EXPECT_EQ(ReadBytes(destination / "out/Posts/Post 7.txt"), "text 7\r\n");
}

// The HTML pages are valid HTML5 (tidy reports neither errors nor warnings).
TEST(NotesExport, HtmlValidates) {
  if (std::system("command -v tidy >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "tidy is not installed (scripts/setup.sh installs it)";
  TGroupHome home(kTwoGroups);
  FillHome(home);
  home.AddPost("C_000005", "Hostile \x1b[31m & \"quotes\"", "<script>alert(1)</script>\x01\x1a");
  home.AddPost("C_000006", "Code", "return in prose\r\n```cpp\r\nreturn 0; // done\r\n```\r\n");
  TScriptedFrontEnd frontEnd;
  const auto kb = home.Open(frontEnd);
  test::TTempDir destination;
  TImportLogLines log;
  ASSERT_EQ(ExportGroups(*kb, destination / "web", {TExportFormat::Html, true}, log)->Posts, 7);
  const std::string page = ReadBytes(destination / "web/Posts/中文 标题.html");
  EXPECT_NE(page.find("<img src=\"attachments/pic.png\" alt=\"pic.png\">"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"attachments/notes%201.pdf\">notes 1.pdf</a>"), std::string::npos);
  const std::string hostile = ReadBytes(destination / "web/Posts/Hostile _[31m & _quotes_.html");
  EXPECT_EQ(hostile.find("<script>"), std::string::npos);
  // The fenced block's keyword and comment are coloured as the post window colours them; the
  // same word in the prose is not.
  const std::string code = ReadBytes(destination / "web/Posts/Code.html");
  EXPECT_NE(code.find("<pre>return in prose\n```cpp\n<span style=\"color:"), std::string::npos)
      << code;
  EXPECT_NE(code.find(">return</span>"), std::string::npos) << code;
  EXPECT_NE(code.find(">// done</span>"), std::string::npos) << code;
  const std::string index = ReadBytes(destination / "web/Posts/index.html");
  // Newest first, as the list shows them.
  EXPECT_LT(index.find("Hostile"), index.find("First"));
  for (const std::string& file :
       {std::string("web/index.html"), std::string("web/Posts/index.html"),
        std::string("web/Posts/中文 标题.html"),
        std::string("web/Posts/Hostile _[31m & _quotes_.html"), std::string("web/Posts/Code.html"),
        std::string("web/Second/Other group.html")}) {
    const std::string command =
        "tidy -e -q '" + destination / file + "' > '" + destination / "tidy.log" + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << file << ":\n"
                                               << ReadBytes(destination / "tidy.log");
  }
}

}  // namespace
}  // namespace brindle

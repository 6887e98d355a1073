#include "notes/notes_import.h"

#include "notes/note_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalogue/topic_entry.h"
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

// The titles of the current group, in list order, each with its post's text.
std::vector<std::pair<std::string, std::string>> Posts(TKnowledgeBase& kb) {
  std::vector<std::pair<std::string, std::string>> posts;
  for (int i = 0; i < kb.TopicList.Entries().Count(); ++i) {
    const std::string entry(kb.TopicList.Entries().Get(i));
    posts.emplace_back(TopicTitle(entry),
                       ReadBytes(kb.Catalogue.GroupFolder() + TopicPostName(entry) + ".txt"));
  }
  return posts;
}

bool LogHas(const TImportLogLines& log, const std::string& line) {
  return std::find(log.Lines.begin(), log.Lines.end(), line) != log.Lines.end();
}

class NotesImport : public ::testing::Test {
 protected:
  TGroupHome home;
  test::TTempDir source;
  TScriptedFrontEnd frontEnd;
  TImportLogLines log;
};

// A Markdown tree: headings and first lines as titles, UTF-8 converted into the code page,
// GBK taken as stored bytes, LF made CR LF, pictures and files copied as attachments, and
// sub-folders as groups named after them.
TEST_F(NotesImport, MarkdownTreeWithPicturesAndEncodings) {
  WriteBytes(source / "first.md",
             "# First note\n\nSee ![a picture](pics/a.png) and "
             "[the doc](doc%20one.pdf).\n");
  WriteBytes(source / "pics/a.png", "PNG bytes");
  WriteBytes(source / "doc one.pdf", "PDF bytes");
  // "中文" in UTF-8, and in GBK.
  WriteBytes(source / "Chinese/utf8.txt", "\xe4\xb8\xad\xe6\x96\x87 title\nline\n");
  WriteBytes(source / "Chinese/gbk.txt", "\xd6\xd0\xce\xc4 gbk\r\nline\r\n");
  WriteBytes(source / "Chinese/Deeper/note", "plain\rtext");
  WriteBytes(source / "Chinese/Deeper/same.md", "![again](../../pics/a.png)");
  const auto kb = home.Open(frontEnd);
  const auto counts = ImportNotes(*kb, source.Path(), {}, log);
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->Imported, 5);
  EXPECT_EQ(counts->Skipped, 0);
  EXPECT_EQ(counts->Attachments, 3);  // a.png once per group, the doc once
  EXPECT_EQ(Posts(*kb), (std::vector<std::pair<std::string, std::string>>{
                            {"First note", "See [at:\"a.png\"] and [at:\"doc one.pdf\"].\r\n"}}));
  EXPECT_EQ(ReadBytes(home.GroupFolder() + "Attach/a.png"), "PNG bytes");
  EXPECT_EQ(ReadBytes(home.GroupFolder() + "Attach/doc one.pdf"), "PDF bytes");

  ASSERT_EQ(kb->Catalogue.GroupCount(), 3);
  EXPECT_EQ(kb->Catalogue.Group(2).Name, "Chinese");
  EXPECT_EQ(kb->Catalogue.Group(3).Name, "Chinese / Deeper");
  kb->SelectGroupByNumber(2);
  EXPECT_EQ(Posts(*kb), (std::vector<std::pair<std::string, std::string>>{
                            {"\xd6\xd0\xce\xc4 title", "\xd6\xd0\xce\xc4 title\r\nline\r\n"},
                            {"\xd6\xd0\xce\xc4 gbk", "\xd6\xd0\xce\xc4 gbk\r\nline\r\n"}}));
  kb->SelectGroupByNumber(3);
  EXPECT_EQ(Posts(*kb),
            (std::vector<std::pair<std::string, std::string>>{
                {"![again](../../pics/a.png)", "[at:\"a.png\"]"}, {"plain", "plain\r\ntext"}}));
  EXPECT_EQ(ReadBytes(kb->Catalogue.GroupFolder() + "Attach/a.png"), "PNG bytes");
}

// Everything into the current group; a second import asked to skip what it imported before
// adds nothing.
TEST_F(NotesImport, IntoThisGroupAndSkippingKnownNotes) {
  WriteBytes(source / "a.md", "# A\n\ntext a\n");
  WriteBytes(source / "sub/b.md", "# B\n\ntext b\n");
  const auto kb = home.Open(frontEnd);
  TNotesImportOptions options{TNotesTarget::IntoThisGroup, true};
  EXPECT_EQ(ImportNotes(*kb, source.Path(), options, log)->Imported, 2);
  EXPECT_EQ(kb->Catalogue.GroupCount(), 1);
  const auto again = ImportNotes(*kb, source.Path(), options, log);
  EXPECT_EQ(again->Imported, 0);
  EXPECT_EQ(again->Skipped, 2);
  EXPECT_TRUE(LogHas(log, "sub/b.md: imported before"));
  EXPECT_EQ(kb->TopicList.Entries().Count(), 2);
}

// What a hostile source holds: links leaving it, binary and huge files, links to files
// outside, control bytes in titles. Nothing outside the knowledge base changes, and the
// notes that can be imported are.
TEST_F(NotesImport, HostileSource) {
  test::TTempDir outside;
  WriteBytes(outside / "secret.txt", "secret");
  WriteBytes(outside / "secret.png", "secret picture");
  const std::string root = source / "notes/";
  // From the source's folder up to "/" and down into the other folder.
  std::string up;
  for (auto slashes = std::count(root.begin(), root.end(), '/'); slashes > 1; --slashes)
    up += "../";
  WriteBytes(root + "links.md", "# Links\x01\x1b\n\n![up](" + up + outside.Path().substr(1) +
                                    "secret.png) "
                                    "[abs](" +
                                    outside.Path() + "secret.txt) [none](missing.png)\n");
  ASSERT_EQ(::symlink((outside / "secret.txt").c_str(), (root + "linked.md").c_str()), 0);
  ASSERT_EQ(::symlink(outside.Path().c_str(), (root + "linkedfolder").c_str()), 0);
  ASSERT_EQ(::symlink((outside / "secret.png").c_str(), (root + "pic.png").c_str()), 0);
  WriteBytes(root + "via-link.md", "![p](pic.png)");
  WriteBytes(root + "binary.txt", std::string("\x7f"
                                              "ELF\0\0\0",
                                              7));
  WriteBytes(root + "huge.md", std::string(kMaxNoteBytes + 1, 'x'));
  WriteBytes(root + "title.md", std::string("\0\x1b[2Jcleared\r\nbody", 15));
  const auto kb = home.Open(frontEnd);
  const auto counts = ImportNotes(*kb, root, {TNotesTarget::IntoThisGroup, false}, log);
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->Imported, 3);
  EXPECT_EQ(counts->Attachments, 0);
  EXPECT_FALSE(PathExists(home.GroupFolder() + "Attach/secret.png"));
  EXPECT_TRUE(LogHas(log, "linked.md: a symbolic link, not followed"));
  EXPECT_TRUE(LogHas(log, "binary.txt: not a text file"));
  EXPECT_TRUE(LogHas(log, "huge.md: larger than 16 MB"));
  EXPECT_TRUE(LogHas(log, "links.md: the link " + up + outside.Path().substr(1) +
                              "secret.png leaves the source folder: it was left as it is."));
  EXPECT_TRUE(LogHas(log, "links.md: the link missing.png names no file: it was left as it is."));
  EXPECT_TRUE(LogHas(log,
                     "via-link.md: the link pic.png leaves the source folder: it was left "
                     "as it is."));
  const auto posts = Posts(*kb);
  ASSERT_EQ(posts.size(), 3u);
  Lines titles;
  for (const auto& [title, text] : posts)
    titles.push_back(title);
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (Lines{"![p](pic.png)", "Links", "[2Jcleared"}));
  EXPECT_EQ(ReadBytes(outside / "secret.txt"), "secret");
}

TEST_F(NotesImport, UnreadableSourceWritesNothing) {
  const auto kb = home.Open(frontEnd);
  const std::string before = ReadBytes(home.GroupFolder() + "Index.txt");
  const auto counts = ImportNotes(*kb, source / "missing/", {}, log);
  ASSERT_TRUE(counts);
  EXPECT_FALSE(counts->Readable);
  EXPECT_EQ(ReadBytes(home.GroupFolder() + "Index.txt"), before);
  EXPECT_EQ(kb->Catalogue.GroupCount(), 1);
}

// Past the groups limit the whole import is refused before anything is written.
TEST_F(NotesImport, GroupsLimitRefusesBeforeWriting) {
  for (int i = 0; i < 100; ++i)
    WriteBytes(source / ("g" + std::to_string(i) + "/n.md"), "note");
  const auto kb = home.Open(frontEnd);
  const auto counts = ImportNotes(*kb, source.Path(), {}, log);
  ASSERT_TRUE(counts);
  EXPECT_TRUE(counts->Refused);
  EXPECT_EQ(counts->Imported, 0);
  EXPECT_EQ(kb->Catalogue.GroupCount(), 1);
  EXPECT_EQ(frontEnd.messages.back(),
            "These notes need 100 new groups, but only 99 more fit (at most 100): nothing was "
            "imported.");
}

}  // namespace
}  // namespace brindle

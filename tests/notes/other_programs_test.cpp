// Importing the documents of other note programs, made here by their documented formats: a
// Zim notebook and a CherryTree document.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalogue/topic_entry.h"
#include "notes/cherrytree.h"
#include "notes/notes_import.h"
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
using TPosts = std::vector<std::pair<std::string, std::string>>;  // title, text

// Reads only the current group, so a test calls SelectGroupByNumber first to look into another
// one. The pairs are sorted by title, then text, which keeps the expectations independent of the
// order in which the list holds the posts.
TPosts Posts(TKnowledgeBase& kb) {
  TPosts posts;
  for (int i = 0; i < kb.TopicList.Entries().Count(); ++i) {
    const std::string entry(kb.TopicList.Entries().Get(i));
    posts.emplace_back(TopicTitle(entry),
                       ReadBytes(kb.Catalogue.GroupFolder() + TopicPostName(entry) + ".txt"));
  }
  std::sort(posts.begin(), posts.end());
  return posts;
}

// Groups are numbered from 1, so the loop includes GroupCount() itself. Names come back in group
// order, not sorted.
std::vector<std::string> GroupNames(const TKnowledgeBase& kb) {
  std::vector<std::string> names;
  for (int number = 1; number <= kb.Catalogue.GroupCount(); ++number)
    names.push_back(kb.Catalogue.Group(number).Name);
  return names;
}

// Everything before `text` is what Zim adds to a page: the header block, the title heading and the
// "Created" line. The tests expect the title to come from the page and none of these lines to
// reach the post.
std::string ZimPage(const std::string& title, const std::string& text) {
  return "Content-Type: text/x-zim-wiki\nWiki-Format: zim 0.6\nCreation-Date: "
         "2024-01-01T10:00:00+00:00\n\n====== " +
         title + " ======\nCreated Monday 01 January 2024\n\n" + text;
}

class OtherPrograms : public ::testing::Test {
 protected:
  // A page's attachments and child pages lie in a folder named like the page, so "./pic.png"
  // written in Home.txt means Home/pic.png, not a file beside Home.txt. The underscore in
  // Child_Page.txt stands for the blank in the page name.
  void MakeZimNotebook() {
    WriteBytes(source / "notebook.zim", "[Notebook]\nversion=0.4\nname=Test\n");
    WriteBytes(source / "Home.txt",
               ZimPage("Home",
                       "Welcome {{./pic.png?width=200}} and [[./doc.pdf|the doc]].\n"
                       "[[Home:Child Page]] is a page link.\n"));
    WriteBytes(source / "Home/pic.png", "PNG");
    WriteBytes(source / "Home/doc.pdf", "PDF");
    WriteBytes(source / "Home/Child_Page.txt", ZimPage("Child Page", "\xe4\xb8\xad text\n"));
  }

  // GoogleTest builds the fixture anew for each test, so no posts or log lines carry over. The
  // knowledge base is a local of the test body and is therefore destroyed before these members.
  TGroupHome home;
  test::TTempDir source;
  TScriptedFrontEnd frontEnd;
  TImportLogLines log;
};

TEST_F(OtherPrograms, ZimNotebookIntoGroups) {
  MakeZimNotebook();
  const auto kb = home.Open(frontEnd);
  const auto counts = ImportNotes(*kb, source.Path(), {}, log);
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->Imported, 2);
  // The top page goes into the current group; the pages below Home need a group of their own,
  // named after their parent.
  EXPECT_EQ(GroupNames(*kb), (std::vector<std::string>{"Posts", "Home"}));
  // The picture's width option and the link's label "the doc" are dropped, since a marker holds
  // just the attachment's file name. A link to another page is left as written.
  EXPECT_EQ(Posts(*kb), (TPosts{{"Home",
                                 "Welcome [at:\"pic.png\"] and [at:\"doc.pdf\"].\r\n"
                                 "[[Home:Child Page]] is a page link.\r\n"}}));
  EXPECT_EQ(ReadBytes(home.GroupFolder() + "Attach/pic.png"), "PNG");
  kb->SelectGroupByNumber(2);
  // The UTF-8 bytes E4 B8 AD are U+4E2D, which is D6 D0 in the GBK code page.
  EXPECT_EQ(Posts(*kb), (TPosts{{"Child Page", "\xd6\xd0 text\r\n"}}));
}

TEST_F(OtherPrograms, ZimNotebookWithNestedTitles) {
  MakeZimNotebook();
  const auto kb = home.Open(frontEnd);
  ASSERT_TRUE(ImportNotes(*kb, source.Path(), {TNotesTarget::IntoThisGroup, false}, log));
  EXPECT_EQ(kb->Catalogue.GroupCount(), 1);
  const TPosts posts = Posts(*kb);
  ASSERT_EQ(posts.size(), 2u);
  // With everything in one group, the title carries the path. "Home" is a prefix of "Home / Child
  // Page", so Posts() sorts it first.
  EXPECT_EQ(posts[0].first, "Home");
  EXPECT_EQ(posts[1].first, "Home / Child Page");
}

// ASSERT_EQ returns without a value, so the function must be void. A failure ends this helper, not
// the caller.
void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
}

// A CherryTree document as its format describes it: the node, children, codebox and image
// tables; rich text as XML, objects at character offsets.
void MakeCherryTree(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  Exec(db,
       "CREATE TABLE node (node_id INTEGER UNIQUE, name TEXT, txt TEXT, syntax TEXT, tags TEXT, "
       "is_ro INTEGER, is_richtxt INTEGER, has_codebox INTEGER, has_table INTEGER, has_image "
       "INTEGER, level INTEGER, ts_creation INTEGER, ts_lastsave INTEGER);"
       "CREATE TABLE codebox (node_id INTEGER, offset INTEGER, justification TEXT, txt TEXT, "
       "syntax TEXT, width INTEGER, height INTEGER, is_width_pix INTEGER, do_highl_bra INTEGER, "
       "do_show_linenum INTEGER);"
       "CREATE TABLE grid (node_id INTEGER, offset INTEGER, justification TEXT, txt TEXT, "
       "col_min INTEGER, col_max INTEGER);"
       "CREATE TABLE image (node_id INTEGER, offset INTEGER, justification TEXT, anchor TEXT, "
       "png BLOB, filename TEXT, link TEXT, time INTEGER);"
       "CREATE TABLE children (node_id INTEGER UNIQUE, father_id INTEGER, sequence INTEGER);"
       "CREATE TABLE bookmark (node_id INTEGER UNIQUE, sequence INTEGER);");
  // father_id 0 marks a root, so the rows form the chain Top, Child, Grandchild. Offsets count
  // characters of the joined plain text: "Intro" and its line feed make 6, which puts the codebox
  // just before "after".
  Exec(db,
       "INSERT INTO node VALUES (1, 'Top', '<?xml version=\"1.0\" ?><node><rich_text>Intro"
       "\n</rich_text><rich_text weight=\"heavy\">after</rich_text></node>', 'custom-colors', "
       "'', 0, 1, 1, 0, 0, 0, 0, 0);"
       "INSERT INTO node VALUES (2, 'Child', 'child text', 'plain-text', '', 0, 0, 0, 0, 1, 1, "
       "0, 0);"
       "INSERT INTO node VALUES (3, 'Grandchild', '<?xml version=\"1.0\" ?><node><rich_text>"
       "&#20013; &lt;tag&gt; &amp;</rich_text><rich_text/></node>', 'custom-colors', '', 0, 1, "
       "0, 0, 0, 2, 0, 0);"
       "INSERT INTO codebox VALUES (1, 6, 'left', 'int x;', 'cpp', 500, 100, 1, 0, 0);"
       "INSERT INTO image VALUES (2, 0, 'left', '', X'89504E47', '', '', 0);"
       "INSERT INTO children VALUES (1, 0, 1), (2, 1, 1), (3, 2, 1);");
  sqlite3_close(db);
}

TEST_F(OtherPrograms, CherryTreeIntoGroups) {
  MakeCherryTree(source / "notes.ctb");
  const auto kb = home.Open(frontEnd);
  const auto counts = ImportNotes(*kb, source / "notes.ctb", {}, log);
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->Imported, 3);
  // A group appears for each node that has children; Grandchild has none and adds no group.
  EXPECT_EQ(GroupNames(*kb), (std::vector<std::string>{"Posts", "Top", "Top / Child"}));
  // The codebox becomes a fenced block with its syntax as the language, and line ends are added so
  // that both fences stand on their own lines.
  EXPECT_EQ(Posts(*kb), (TPosts{{"Top", "Intro\r\n\r\n```cpp\r\nint x;\r\n```\r\nafter"}}));
  kb->SelectGroupByNumber(2);
  // The image row has an empty filename, so the attachment gets the name picture.png. Offset 0
  // puts its marker before the text.
  EXPECT_EQ(Posts(*kb), (TPosts{{"Child", "[at:\"picture.png\"]child text"}}));
  EXPECT_EQ(ReadBytes(kb->Catalogue.GroupFolder() + "Attach/picture.png"), "\x89PNG");
  kb->SelectGroupByNumber(3);
  // &#20013; is U+4E2D, hence D6 D0. The escaped angle brackets come back as plain characters, and
  // the empty rich_text adds nothing.
  EXPECT_EQ(Posts(*kb), (TPosts{{"Grandchild", "\xd6\xd0 <tag> &"}}));
}

TEST_F(OtherPrograms, CherryTreeWithNestedTitlesAndHostileDocuments) {
  MakeCherryTree(source / "notes.ctb");
  const auto kb = home.Open(frontEnd);
  ASSERT_TRUE(ImportNotes(*kb, source / "notes.ctb", {TNotesTarget::IntoThisGroup, false}, log));
  std::vector<std::string> titles;
  for (const auto& [title, text] : Posts(*kb))
    titles.push_back(title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Top", "Top / Child", "Top / Child / Grandchild"}));

  // Not an SQLite file: nothing is written.
  WriteBytes(source / "fake.ctb", "not a database");
  // Taken after the first import, so the index already lists three posts; the failed import must
  // leave exactly these bytes.
  const std::string index = ReadBytes(home.GroupFolder() + "Index.txt");
  const auto fake = ImportNotes(*kb, source / "fake.ctb", {}, log);
  EXPECT_FALSE(fake->Readable);
  EXPECT_EQ(ReadBytes(home.GroupFolder() + "Index.txt"), index);

  // A tree whose nodes are each other's parents has no root: nothing to import, no endless walk.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((source / "loop.ctb").c_str(), &db), SQLITE_OK);
  // Node 1 has father 2 and node 2 has father 1; neither has father 0, where a walk from the root
  // would begin.
  Exec(db,
       "CREATE TABLE node (node_id INTEGER, name TEXT, txt TEXT, syntax TEXT, is_richtxt "
       "INTEGER); CREATE TABLE children (node_id INTEGER, father_id INTEGER, sequence INTEGER);"
       "INSERT INTO node VALUES (1, 'a', 'x', 'plain-text', 0), (2, 'b', 'y', 'plain-text', 0);"
       "INSERT INTO children VALUES (1, 2, 1), (2, 1, 1);");
  sqlite3_close(db);
  EXPECT_EQ(ImportNotes(*kb, source / "loop.ctb", {}, log)->Imported, 0);
}

TEST(CherryTree, RichTextAsPlain) {
  // Runs are joined with nothing between them. The result is still UTF-8: U+1F600 comes out as the
  // four bytes F0 9F 98 80.
  EXPECT_EQ(RichTextAsPlain("<node><rich_text>a &amp; b</rich_text><rich_text foreground="
                            "\"#ff0000\">&#x1F600;&quot;</rich_text><rich_text/></node>"),
            "a & b\xf0\x9f\x98\x80\"");
  // A run without its closing tag yields no text, not the part read so far.
  EXPECT_EQ(RichTextAsPlain("<node><rich_text>cut"), "");
  // Character 0 becomes U+FFFD, which keeps a NUL byte out of the text, and an unknown entity
  // stays as written. The runs are found without a surrounding node element too.
  EXPECT_EQ(RichTextAsPlain("<rich_text>&#0;&bogus;</rich_text>"), "\xef\xbf\xbd&bogus;");
}

}  // namespace
}  // namespace brindle

#include "notes/note_text.h"

#include <gtest/gtest.h>

#include "notes/note_links.h"

namespace brindle {
namespace {

TEST(SplitNote, TitleAndText) {
  struct TCase {
    const char* text;
    const char* file;
    const char* title;
    const char* body;
  };
  const TCase cases[] = {
      // The heading that opens the note is the title, the blank after it goes too.
      {"# Title\r\n\r\nbody\r\n", "a.md", "Title", "body\r\n"},
      {"\r\n  ## Closed ##\r\nbody", "a.md", "Closed", "body"},
      // Only one blank line goes: the text's own blank lines stay.
      {"# T\r\n\r\n\r\nbody", "a.md", "T", "\r\nbody"},
      // A later heading is the title; the text stays whole.
      {"first line\r\n# Later\r\n", "a.md", "Later", "first line\r\n# Later\r\n"},
      // No heading: the first line that is not blank; "#tag" is no heading.
      {"\r\n   \r\n  #tag words \r\nmore", "a.txt", "#tag words",
       "\r\n   \r\n  #tag words \r\nmore"},
      // A heading inside a fenced block is code.
      {"```\r\n# comment\r\n```\r\n", "a.md", "```", "```\r\n# comment\r\n```\r\n"},
      // Nothing: the file name without its extension.
      {"", "My note.markdown", "My note", ""},
      {"\r\n\r\n", "README", "README", "\r\n\r\n"},
      // Control bytes in a title become blanks.
      {"# a\x1b[31mb\x7f", "x.md", "a [31mb", ""},
  };
  for (const TCase& c : cases) {
    const TNoteParts parts = SplitNote(c.text, c.file, 120);
    EXPECT_EQ(parts.Title, c.title) << c.text;
    EXPECT_EQ(parts.Text, c.body) << c.text;
  }
}

TEST(SplitNote, LongTitleIsCutAtACharacter) {
  // GB18030: "中" is D6 D0; 61 of them are 122 bytes.
  std::string title;
  for (int i = 0; i < 61; ++i)
    title += "\xd6\xd0";
  EXPECT_EQ(SplitNote("# " + title, "x", 119).Title.size(), 118u);
  EXPECT_EQ(SplitNote("# a" + title, "x", 120).Title.size(), 119u);
}

TEST(NoteText, LineEndsAndKinds) {
  EXPECT_EQ(WithCrLf("a\nb\r\nc\rd\n\n"), "a\r\nb\r\nc\r\nd\r\n\r\n");
  EXPECT_TRUE(IsNoteFileName("a.MD"));
  EXPECT_TRUE(IsNoteFileName("notes.markdown"));
  EXPECT_TRUE(IsNoteFileName("README"));
  EXPECT_FALSE(IsNoteFileName("a.png"));
  EXPECT_FALSE(IsNoteFileName(".hidden.md"));
  EXPECT_TRUE(LooksLikeText("plain\r\n\ttext\x1a"));
  EXPECT_FALSE(LooksLikeText(std::string("PK\x03\x04\0\0", 6)));
  EXPECT_FALSE(LooksLikeText("\x01\x02\x03\x04\x05 abc"));
}

TEST(NoteLinks, LocalLinksOnly) {
  const std::string text =
      "![pic](img/a%20b.png) [doc](<my doc.pdf> \"Title\") [web](https://x.org/a)\r\n"
      "[mail](mailto:a@b) [top](#part) a[i](j) ![](a(1).png)\r\n"
      "```\r\n![code](in/code.png)\r\n```\r\n"
      // "\x81]" is one GBK character: its "]" ends no link text.
      "[\x81](x.png)";
  const std::vector<TNoteLink> links = LocalLinks(text);
  ASSERT_EQ(links.size(), 4u);
  EXPECT_EQ(links[0].Target, "img/a b.png");
  EXPECT_TRUE(links[0].Picture);
  EXPECT_EQ(text.substr(links[0].Start, links[0].Length), "![pic](img/a%20b.png)");
  EXPECT_EQ(links[1].Target, "my doc.pdf");
  EXPECT_FALSE(links[1].Picture);
  EXPECT_EQ(links[2].Target, "j");
  EXPECT_EQ(links[3].Target, "a(1).png");
  EXPECT_EQ(ReplaceLinks("x [a](b) y", LocalLinks("x [a](b) y"),
                         [](const TNoteLink& link) { return "<" + link.Target + ">"; }),
            "x <b> y");
  EXPECT_EQ(EncodeLinkTarget("a b(1).png"), "a%20b%281%29.png");
}

}  // namespace
}  // namespace brindle

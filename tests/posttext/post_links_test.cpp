/*
 * These tests check how the word at a text position is found and classified as a web, mail, path
 * or attachment link, and what opening such a link leads to. LinkAtPosition yields a range and a
 * kind, and WebLinkRanges lists the web links of a whole text. OpenLinkTarget takes a kind and the
 * link's text and gives the target, which depends on the Ctrl flag for paths and attachments. The
 * cases are tables, so a new rule is mostly a new row.
 */
#include "posttext/post_links.h"
#include "util/sizes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindle {
namespace {

// `pos` counts UTF-16 units from 0 and may fall anywhere inside the word, not only at its start.
struct LinkCase {
  std::u16string text;
  int pos;
  std::u16string expected;  // the characters of the result's range
  TLinkKind kind;
};

// Only for failure messages: a character past ASCII becomes one '#', so positions in the printed
// text still match `pos`.
std::string Narrow(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text)
    out += c < 0x80 ? static_cast<char>(c) : '#';
  return out;
}

TEST(PostLinksTest, LinkAtPositionFindsEachKind) {
  const std::vector<LinkCase> cases = {
      {u"see http://x.org/a now", 6, u"http://x.org/a", TLinkKind::Web},
      {u"https://x.org", 0, u"https://x.org", TLinkKind::Web},
      {u"go www.x.com*bold", 4, u"www.x.com", TLinkKind::Web},
      {u"<ftp://h/f>", 3, u"ftp://h/f", TLinkKind::Web},
      {u"at C:\\dir\\f.txt.", 5, u"C:\\dir\\f.txt.", TLinkKind::LocalPath},
      {u"\\\\D:\\x", 2, u"D:\\x", TLinkKind::LocalPath},
      {u"/home/u/a.txt", 3, u"/home/u/a.txt", TLinkKind::LocalPath},
      {u"[at:\"tip_0001_5.png\"]", 7, u"[at:\"tip_0001_5.png\"]", TLinkKind::Attachment},
      {u"\uFFFC[at:\"a.gif\"]", 2, u"[at:\"a.gif\"]", TLinkKind::Attachment},
      {u"write me@x.com.", 8, u"me@x.com.", TLinkKind::Mail},
      {u"a@b", 0, u"a@b", TLinkKind::Mail},
      // Not links: capitals in a scheme or marker, "//" and a slash inside a word.
      {u"HTTP://x.org", 2, u"HTTP://x.org", TLinkKind::None},
      {u"[AT:\"a.png\"]", 2, u"[AT:\"a.png\"]", TLinkKind::None},
      {u"//comment", 3, u"//comment", TLinkKind::None},
      {u"and/or", 3, u"and/or", TLinkKind::None},
      {u"x :\\y", 3, u":\\y", TLinkKind::None},
      // A delimiter is its own word.
      {u"a b", 1, u" ", TLinkKind::None},
      {u"<http://x>", 0, u"<", TLinkKind::None},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(Narrow(c.text) + " @" + std::to_string(c.pos));
    const TLinkAt link = LinkAtPosition(c.text, c.pos);
    // Comparing the characters rather than the numbers keeps the rows readable; it needs a range
    // inside the text, which each row must give.
    EXPECT_EQ(c.text.substr(ToSize(link.Range.Start), ToSize(link.Range.Length)), c.expected);
    EXPECT_EQ(link.Kind, c.kind);
  }
}

// "Home:" fills positions 0 to 4, colon included, and the link the 12 positions from 5 to 16. Each
// position is tried, so the border between the two is exact.
TEST(PostLinksTest, ALabelBeforeALinkIsAWordWithoutLink) {
  const std::u16string text = u"Home:http://x.org end";
  for (int pos = 0; pos < 5; ++pos) {
    SCOPED_TRACE(pos);
    EXPECT_EQ(LinkAtPosition(text, pos), (TLinkAt{{0, 5}, TLinkKind::None}));
  }
  for (int pos = 5; pos < 17; ++pos) {
    SCOPED_TRACE(pos);
    EXPECT_EQ(LinkAtPosition(text, pos), (TLinkAt{{5, 12}, TLinkKind::Web}));
  }
  // A GBK label counts one position per character.
  EXPECT_EQ(LinkAtPosition(u"网址www.x.cn", 1), (TLinkAt{{0, 2}, TLinkKind::None}));
  // One position on from the last check, the answer changes from the label to the link.
  EXPECT_EQ(LinkAtPosition(u"网址www.x.cn", 2), (TLinkAt{{2, 8}, TLinkKind::Web}));
}

TEST(PostLinksTest, PositionsOutsideTheTextFindNothing) {
  // The position just behind the last character is already outside. A Start of -1 means no word at
  // all, unlike kind None, which comes with a range.
  EXPECT_EQ(LinkAtPosition(u"abc", 3).Range.Start, -1);
  EXPECT_EQ(LinkAtPosition(u"abc", -1).Range.Start, -1);
  EXPECT_EQ(LinkAtPosition(u"", 0).Range.Start, -1);
}

TEST(PostLinksTest, WebLinkRanges) {
  const std::u16string text = u"a http://x b:www.y HTTP://z c@d.e";
  EXPECT_EQ(WebLinkRanges(text), (std::vector<TTextRange>{{2, 8}, {13, 5}}));
}

// "mailto:" is added only when a dot follows the "@" and the prefix is not there yet in any case.
// Ctrl cuts a path after its last separator, "C:\d\f.txt" to "C:\d\", and leaves a web link alone.
// The kind decides, not the text: an "@" in a local path does not make it mail. The flag in the
// target is true for web and mail, false for paths and attachments.
TEST(PostLinksTest, WhatADoubleClickOpens) {
  struct Case {
    TLinkKind kind;
    std::string link;
    bool ctrl;
    TOpenTarget expected;
  };
  const std::vector<Case> cases = {
      {TLinkKind::Mail, "me@x.com", false, {"mailto:me@x.com", true}},
      {TLinkKind::Mail, "MailTo:me@x.com", false, {"MailTo:me@x.com", true}},
      {TLinkKind::Mail, "me@host", false, {"me@host", true}},  // no dot after "@"
      {TLinkKind::Web, "http://x.org", false, {"http://x.org", true}},
      {TLinkKind::Web, "http://user@x.org", false, {"http://user@x.org", true}},
      {TLinkKind::Web, "www.x.org", true, {"www.x.org", true}},
      {TLinkKind::LocalPath, "C:\\d\\f.txt", false, {"C:\\d\\f.txt", false}},
      {TLinkKind::LocalPath, "C:\\d\\f.txt", true, {"C:\\d\\", false}},
      {TLinkKind::LocalPath, "/home/u/f@x.txt", false, {"/home/u/f@x.txt", false}},
      {TLinkKind::LocalPath, "/home/u/f.txt", true, {"/home/u/", false}},
      {TLinkKind::Attachment, "/g/Attach/a.png", false, {"/g/Attach/a.png", false}},
      {TLinkKind::Attachment, "/g/Attach/a.png", true, {"/g/Attach/", false}},
      {TLinkKind::Attachment, "", false, {}},  // a marker reaching outside its folder
      {TLinkKind::None, "word", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(OpenLinkTarget(c.kind, c.link, c.ctrl), c.expected);
  }
}

TEST(PostLinksTest, LocalPathsAndLinkedPostNames) {
  EXPECT_TRUE(IsLocalPathLink("C:\\x"));
  EXPECT_TRUE(IsLocalPathLink("/x"));
  // The drive letter counts only at the very start of the link.
  EXPECT_FALSE(IsLocalPathLink("http://x/C:\\"));
  EXPECT_FALSE(IsLocalPathLink(""));
  EXPECT_EQ(LinkedPostName("http://h/b/tip_0001.htm"), "tip_0001");
  // The name runs from behind the last slash to the first dot after it, so both endings go and the
  // dots of the host do not matter. Without a slash the whole text is used, as the next case
  // shows.
  EXPECT_EQ(LinkedPostName("www.h.com/C_000012.txt.bak"), "C_000012");
  EXPECT_EQ(LinkedPostName("me@x.com"), "me@x");
}

}  // namespace
}  // namespace brindle

#include "posttext/post_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/codepage.h"

namespace brindle {
namespace {

// The parts of `parts` as they are now.
std::vector<std::string> PartsOf(const TPostParts& parts) {
  std::vector<std::string> out;
  for (size_t i = 0; i < parts.Count(); ++i)
    out.emplace_back(parts.Part(i));
  return out;
}

TEST(PostPartsTest, PartsEndAfterALineEndAndNeverSplitCrLf) {
  struct Case {
    std::string post;
    size_t partBytes;
    std::vector<std::string> parts;
  };
  const std::vector<Case> cases = {
      {"", 4, {""}},
      {"abc", 4, {"abc"}},
      // The line end that ends at the limit or after it ends the part.
      {"abc\ndef\nghi\n", 4, {"abc\n", "def\n", "ghi\n"}},
      {"ab\ncdef\nh", 4, {"ab\ncdef\n", "h"}},
      // A CR LF at the edge stays whole, whichever of its bytes the limit falls on.
      {"abc\r\ndef\r\n", 4, {"abc\r\n", "def\r\n"}},
      {"abcd\r\nef", 4, {"abcd\r\n", "ef"}},
      {"ab\r\ncde", 3, {"ab\r\n", "cde"}},
      {"ab\r\ncdef", 4, {"ab\r\n", "cdef"}},
      // A lone CR is a line end of its own; a CR then LF further on is two.
      {"abc\rdef\rg", 4, {"abc\r", "def\r", "g"}},
      {"abc\r\rdefg", 4, {"abc\r", "\rdef", "g"}},
      // A line of more than twice the limit is cut between characters.
      {"abcdefghijklmn\n", 4, {"abcd", "efgh", "ijklmn\n"}},
  };
  for (const Case& c : cases) {
    const TPostParts parts(c.post, c.partBytes);
    EXPECT_EQ(PartsOf(parts), c.parts) << testing::PrintToString(c.post);
    EXPECT_EQ(parts.Joined(), c.post);
  }
}

// GB18030's four-byte characters (lead, digit, lead, digit) and two-byte ones across the
// limit of a long line: no cut falls inside one.
TEST(PostPartsTest, ALongLineIsCutBetweenGb18030Characters) {
  ASSERT_TRUE(HasFourByteForm());
  const std::string four = "\x81\x30\x81\x30";  // U+0080
  const std::string two = "\xC4\xE3";
  for (size_t lead = 0; lead < 4; ++lead) {
    std::string line(lead, 'a');
    while (line.size() < 64)
      line += four + two + "x";
    const TPostParts parts(line, 8);
    ASSERT_GT(parts.Count(), 2u);
    for (size_t i = 0; i + 1 < parts.Count(); ++i) {
      std::string_view part = parts.Part(i);
      size_t at = 0;
      while (at < part.size())
        at += CharLength(part, at);
      EXPECT_EQ(at, part.size()) << "lead " << lead << ", part " << i;
    }
    EXPECT_EQ(parts.Joined(), line);
  }
}

TEST(PostPartsTest, AnEditedPartChangesThatPartAlone) {
  const std::string post = "one\r\ntwo\nthree\rfour\r\n\xFF\x81\n";
  TPostParts parts(post, 3);
  ASSERT_EQ(PartsOf(parts),
            (std::vector<std::string>{"one\r\n", "two\n", "three\r", "four\r\n", "\xFF\x81\n"}));
  parts.Replace(2, "THREE\r\nand\r");
  EXPECT_TRUE(parts.Edited(2));
  EXPECT_FALSE(parts.Edited(1));
  EXPECT_EQ(parts.ReadPart(2), "three\r");
  EXPECT_EQ(parts.Joined(), "one\r\ntwo\nTHREE\r\nand\rfour\r\n\xFF\x81\n");
  EXPECT_EQ(parts.LinesBefore(3), 4u);
  EXPECT_EQ(parts.LinesBefore(4), 5u);
}

TEST(PostPartsTest, TwoEditedPartsAndAnEmptiedOneAreJoinedInOrder) {
  TPostParts parts("a\nb\nc\nd\n", 2);
  parts.Replace(0, "A\n");
  parts.Replace(3, "D\nE\n");
  parts.Replace(1, "");
  EXPECT_EQ(parts.Count(), 4u);
  EXPECT_EQ(parts.Part(1), "");
  EXPECT_EQ(parts.Joined(), "A\nc\nD\nE\n");
  EXPECT_EQ(parts.LinesBefore(3), 2u);
  // Given back its bytes as read, a part is unedited again.
  parts.Replace(0, "a\n");
  EXPECT_FALSE(parts.Edited(0));
  EXPECT_EQ(parts.Joined(), "a\nc\nD\nE\n");
}

// The post to save is made in place: the edits spliced in, the parts after them moved.
TEST(PostPartsTest, TakeJoinedSplicesTheEditsInWithoutACopy) {
  TPostParts parts("one\ntwo\nthree\nfour\n", 4);
  ASSERT_EQ(parts.Count(), 4u);
  const char* const before = parts.Part(0).data();
  parts.Replace(1, "TWO\n2\n");
  parts.Replace(2, "");
  parts.Replace(3, "4\n");
  std::string joined = parts.TakeJoined();
  EXPECT_EQ(joined, "one\nTWO\n2\n4\n");
  EXPECT_EQ(joined.data(), before);
  parts.GiveBack(std::move(joined));
  EXPECT_EQ(PartsOf(parts), (std::vector<std::string>{"one\n", "TWO\n2\n", "", "4\n"}));
  for (size_t i = 0; i < parts.Count(); ++i)
    EXPECT_FALSE(parts.Edited(i));
  // Later edits start from what was saved.
  parts.Replace(1, "TWO\n");
  EXPECT_EQ(parts.Joined(), "one\nTWO\n4\n");
}

TEST(PostPartsTest, OnlyPostsOverTheLimitAreParted) {
  EXPECT_FALSE(IsPartedPost(kPartedPostBytes));
  EXPECT_TRUE(IsPartedPost(kPartedPostBytes + 1));
  // Each part of a big post but the last holds kPartBytes and the rest of a line.
  const std::string line = "a line of a big post\r\n";
  std::string post;
  while (post.size() <= kPartedPostBytes)
    post += line;
  const TPostParts parts(post);
  ASSERT_GT(parts.Count(), kPartedPostBytes / (kPartBytes + line.size()));
  for (size_t i = 0; i + 1 < parts.Count(); ++i) {
    EXPECT_GE(parts.Part(i).size(), kPartBytes);
    EXPECT_LT(parts.Part(i).size(), kPartBytes + line.size());
    EXPECT_TRUE(parts.Part(i).ends_with("\r\n"));
  }
  EXPECT_EQ(parts.Joined(), post);
}

TEST(PostPartsTest, LineEndCountCountsCrLfOnce) {
  EXPECT_EQ(LineEndCount(""), 0u);
  EXPECT_EQ(LineEndCount("a\r\nb\nc\rd"), 3u);
  EXPECT_EQ(LineEndCount("\r\r\n\n\r"), 4u);
}

}  // namespace
}  // namespace brindle

#include "posttext/line_ends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "posttext/display_pieces.h"

namespace brindle {
namespace {

TEST(LineEndsTest, CommonLineEndCountsEachEndOnce) {
  struct Case {
    std::string text;
    TLineEnd common;
  };
  const std::vector<Case> cases = {
      {"", TLineEnd::CrLf},
      {"one line", TLineEnd::CrLf},
      {"a\nb\n", TLineEnd::Lf},
      {"a\rb\r", TLineEnd::Cr},
      {"a\r\nb\r\n", TLineEnd::CrLf},
      // CR LF is one end, not a CR and an LF.
      {"a\r\nb\r\nc\n", TLineEnd::CrLf},
      {"a\nb\nc\r\n", TLineEnd::Lf},
      {"\r\r\n\r", TLineEnd::Cr},
      // Ties: CR LF, then LF, then CR.
      {"a\nb\r\n", TLineEnd::CrLf},
      {"a\rb\n", TLineEnd::Lf},
      {"\n\r\n\r\r\n\n", TLineEnd::CrLf},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CommonLineEnd(c.text), c.common) << testing::PrintToString(c.text);
}

TEST(LineEndsTest, LineEndAtReadsTheFirstEnd) {
  TLineEnd end{};
  EXPECT_FALSE(LineEndAt("", end));
  EXPECT_FALSE(LineEndAt("a\n", end));
  ASSERT_TRUE(LineEndAt("\r\nx", end));
  EXPECT_EQ(end, TLineEnd::CrLf);
  ASSERT_TRUE(LineEndAt("\r", end));
  EXPECT_EQ(end, TLineEnd::Cr);
  ASSERT_TRUE(LineEndAt("\n\r", end));
  EXPECT_EQ(end, TLineEnd::Lf);
  EXPECT_EQ(LineEndBytes(TLineEnd::CrLf), "\r\n");
  EXPECT_EQ(LineEndBytes(TLineEnd::Lf), "\n");
  EXPECT_EQ(LineEndBytes(TLineEnd::Cr), "\r");
}

TEST(DisplayPiecesTest, FirstPieceLengthCutsWhereAWordEnds) {
  struct Case {
    std::u16string line;
    size_t pieceLength;
    size_t first;
  };
  const std::vector<Case> cases = {
      {u"", 8, 0},
      {u"abcdefgh", 8, 8},
      // After the last blank or delimiter of the piece's last eighth.
      {u"abcdefghijklmno pqrstuvwxyz", 16, 16},
      {u"abcdefghijklmn opqrstuvwxyz", 16, 15},
      {u"abcdefghijklm<n>opqrstuvwxyz", 16, 16},
      // A blank further back is not looked for: the piece would get short.
      {u"ab cdefghijklmnopqrstuvwxyz", 16, 16},
      // Else after punctuation (minified code).
      {u"a=b;c=d;e=f;gh=ijklmnopqrstu", 16, 15},
      {u"a=b;c=d;e=f;g=h(ijklmnopqrst", 16, 16},
      // Else at the length, but not between the halves of a surrogate pair.
      {u"abcdefghijklmnopqrstuvwxyz", 16, 16},
      {u"abcdefghijklmno\U0001F600xyz", 16, 15},
      {u"abcdefghijklmn\U0001F600xyz", 16, 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstPieceLength(c.line, c.pieceLength), c.first)
        << std::string(c.line.begin(), c.line.end());
  }
}

}  // namespace
}  // namespace brindle

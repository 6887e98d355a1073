/*
 * Checks that a preview is the start of a post, cut to a byte limit at the last line end that
 * fits, or at a character boundary when none does.
 */
#include "posttext/post_preview.h"

#include <gtest/gtest.h>

#include "util/codepage.h"

namespace brindle {
namespace {

TEST(PreviewOf, KeepsWholeLinesWithinTheLimit) {
  // The byte strings below are GB18030; under another code page the character borders would fall
  // elsewhere.
  ASSERT_EQ(CodePage(), "GB18030");
  const std::string chinese = "\xd6\xd0\xce\xc4";  // two GBK characters
  struct TCase {
    const char* name;
    std::string post;
    size_t limit;
    std::string text;
    bool cut;
  };
  // Limit 7 falls between the second \r and its \n, so only the first 4 bytes stay. Limit 4 would
  // split the second Chinese character after "a", so 3 bytes stay.
  const TCase cases[] = {
      {"empty", "", 8, "", false},
      {"fits exactly", "ab\r\ncd\r\n", 8, "ab\r\ncd\r\n", false},
      {"cut after the last line end", "ab\r\ncd\r\nef", 9, "ab\r\ncd\r\n", true},
      {"line end at the limit", "ab\r\ncd\r\nef", 8, "ab\r\ncd\r\n", true},
      {"line end past the limit", "ab\r\ncd\r\nef", 7, "ab\r\n", true},
      {"one long line", "abcdefgh", 5, "abcde", true},
      {"no half character", "a" + chinese + "b", 4, "a\xd6\xd0", true},
      {"cut before a character", "a" + chinese + "b", 3, "a\xd6\xd0", true},
      {"first character too long", chinese, 1, "", true},
      {"no part of a four-byte character",
       "a\x94\x39\xFC\x36"
       "b",
       4, "a", true},
      {"a four-byte character that fits",
       "a\x94\x39\xFC\x36"
       "b",
       5, "a\x94\x39\xFC\x36", true},
  };
  for (const TCase& c : cases) {
    const TPostPreview preview = PreviewOf(c.post, c.limit);
    EXPECT_EQ(preview.Text, c.text) << c.name;
    EXPECT_EQ(preview.Cut, c.cut) << c.name;
  }
}

TEST(PreviewOf, ABigPostIsCutToTheLimit) {
  std::string post;
  while (post.size() < 1024 * 1024)
    post += "line " + std::to_string(post.size()) + "\r\n";
  const TPostPreview preview = PreviewOf(post);
  EXPECT_TRUE(preview.Cut);
  EXPECT_LE(preview.Text.size(), kPreviewLimit);
  // A line here has at most 14 bytes (5, up to 7 digits, 2), so falling back to a line end loses
  // fewer than 32.
  EXPECT_GT(preview.Text.size(), kPreviewLimit - 32);
  EXPECT_EQ(preview.Text.substr(preview.Text.size() - 2), "\r\n");
  EXPECT_EQ(post.compare(0, preview.Text.size(), preview.Text), 0);
}

}  // namespace
}  // namespace brindle

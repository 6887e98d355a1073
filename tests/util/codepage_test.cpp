#include "util/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindle {
namespace {

// "中文" in GBK and UTF-8.
const std::string kGbkChinese = "\xd6\xd0\xce\xc4";
const std::string kUtf8Chinese = "\xe4\xb8\xad\xe6\x96\x87";

TEST(CodePageTest, DefaultsToGbkAndConvertsBothWays) {
  EXPECT_EQ(CodePage(), "GBK");
  EXPECT_EQ(ToUtf8("ab" + kGbkChinese + "\r\n"), "ab" + kUtf8Chinese + "\r\n");
  EXPECT_EQ(FromUtf8("ab" + kUtf8Chinese + "\r\n"), "ab" + kGbkChinese + "\r\n");
  EXPECT_EQ(ToUtf8(""), "");
}

TEST(CodePageTest, InvalidBytesAreReplacedAndCounted) {
  size_t invalid = 0;
  // 0xff is not a GBK byte; a lead byte at the very end has no trail byte.
  EXPECT_EQ(ToUtf8("a\xff"
                   "b\xd6",
                   &invalid),
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd");
  EXPECT_EQ(invalid, 2u);
  // An emoji has no GBK form; 0xff is not UTF-8.
  EXPECT_EQ(FromUtf8("x\xf0\x9f\x98\x80y\xffz", &invalid), "x?y?z");
  EXPECT_EQ(invalid, 2u);
  EXPECT_EQ(ToUtf8("plain", &invalid), "plain");
  EXPECT_EQ(invalid, 0u);
}

TEST(CodePageTest, OtherCodePage) {
  SetCodePage("ISO-8859-1");
  EXPECT_FALSE(IsDoubleByteCodePage());
  EXPECT_FALSE(IsLeadByte(0xd6));
  EXPECT_EQ(ToUtf8("\xe9"), "\xc3\xa9");
  SetCodePage("GBK");
  EXPECT_TRUE(IsDoubleByteCodePage());
}

TEST(CharStartsTest, TrailBytesDoNotStartCharacters) {
  ASSERT_EQ(CodePage(), "GBK");
  EXPECT_TRUE(IsLeadByte(0x81));
  EXPECT_TRUE(IsLeadByte(0xfe));
  EXPECT_FALSE(IsLeadByte(0x80));
  EXPECT_FALSE(IsLeadByte(0xff));
  EXPECT_FALSE(IsLeadByte('a'));

  // a | D6 D0 | CE C4 | b | D6 41 | C4(alone at the end)
  const std::string text = "a" + kGbkChinese +
                           "b\xd6"
                           "A\xc4";
  const std::vector<bool> starts = {true, true, false, true, false, true, true, false, true};
  ASSERT_EQ(text.size(), starts.size());
  TCharStarts forward(text);
  for (size_t i = 0; i < text.size(); ++i)
    EXPECT_EQ(forward.StartsChar(i), starts[i]) << i;
  EXPECT_FALSE(forward.StartsChar(text.size()));
  // Any order of queries gives the same answers.
  TCharStarts mixed(text);
  for (const size_t i : {7u, 2u, 3u, 2u, 1u, 8u, 0u, 6u, 5u, 4u, 4u})
    EXPECT_EQ(mixed.StartsChar(i), starts[i]) << i;
}

}  // namespace
}  // namespace brindle

#include "util/urls.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(UrlPiecesTest, HostAndPath) {
  const struct {
    const char* url;
    const char* host;
    const char* path;
  } cases[] = {
      {"proto://host/x/y.php", "host", "x/y.php"},
      {"proto://host", "host", ""},
      {"proto://host/", "host", ""},
      {"host:8080/a/b", "host:8080", "a/b"},
      {"http://h/a://b/c", "h", "a://b/c"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UrlHost(c.url), c.host) << c.url;
    EXPECT_EQ(UrlPath(c.url), c.path) << c.url;
  }
}

TEST(UrlEncodeTest, FormEncoding) {
  EXPECT_EQ(UrlEncode("a b&c/\xe9"), "a+b%26c%2f%e9");
  EXPECT_EQ(UrlEncode("AZaz09!$'()*-.@_"), "AZaz09!$'()*-.@_");
  EXPECT_EQ(UrlEncode("+%=~\r\n\x7f\xff"), "%2b%25%3d%7e%0d%0a%7f%ff");
  // The explicit length 5 keeps the NUL byte inside the input; encoding ends there, so "cd" is
  // dropped.
  EXPECT_EQ(UrlEncode(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(UrlEncode(""), "");
}

TEST(DecodePercentEscapesTest, TwoHexDigitsNameAByteAndAnythingElseStays) {
  const struct {
    std::string escaped, bytes;
  } cases[] = {
      {"a%20b%2Fc%2fd", "a b/c/d"},
      {"%00%1b%FF", std::string("\0\x1b\xff", 3)},
      {"100% sure %4", "100% sure %4"},  // no two hex digits after "%"
      {"%%41%g1+", "%A%g1+"},
      {"%", "%"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecodePercentEscapes(c.escaped), c.bytes) << c.escaped;
}

}  // namespace
}  // namespace brindle

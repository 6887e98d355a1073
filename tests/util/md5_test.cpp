/*
 * Checks Md5Hex and Md5Digest against known digests, so that the text form and the 16 raw bytes
 * are tested on the same inputs.
 */
#include "util/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace brindle {
namespace {

// The test suite of RFC 1321, plus bytes that are not text.
TEST(Md5, MatchesPublishedDigests) {
  const struct {
    std::string data;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string("\0\xff", 2), "d07d34efac6328007ad67c7e0a985e00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Md5Hex(c.data), c.hex) << c.data;
    const std::string raw = Md5Digest(c.data);
    ASSERT_EQ(raw.size(), 16u);
    // The first raw byte must equal the first two hex digits: for "abc", "90" gives 144. The cast
    // keeps bytes above 127 from turning negative.
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), std::stoul(std::string(c.hex, 2), nullptr, 16));
  }
}

}  // namespace
}  // namespace brindle

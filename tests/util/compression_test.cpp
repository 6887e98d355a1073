#include "util/compression.h"

#include <gtest/gtest.h>

#include <string>

namespace brindle {
namespace {

std::string Repetitive(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i)
    s[i] = static_cast<char>("post text, line after line\r\n"[i % 28] ^
                             static_cast<char>(i / 4096 % 3));
  return s;
}

TEST(CompressStrTest, FrameHoldsSizeAndZlibStream) {
  const std::string frame = CompressStr("abc", 2);
  ASSERT_GE(frame.size(), 6u);
  EXPECT_EQ(frame.substr(0, 6), std::string("\x03\x00\x00\x00\x78\x9c", 6));
  EXPECT_EQ(DecompressStr(frame), "abc");

  const std::string empty = CompressStr("", 2);
  // Empty input still gets a stream after its zero size, so it differs from a frame that is too
  // short.
  EXPECT_EQ(empty.substr(0, 4), std::string(4, '\0'));
  EXPECT_GT(empty.size(), 4u);
  EXPECT_EQ(DecompressStr(empty), "");

  const std::string big = Repetitive(300000);
  const std::string bigFrame = CompressStr(big);
  // 300000 is 0x000493E0, stored lowest byte first.
  EXPECT_EQ(bigFrame.substr(0, 4), std::string("\xe0\x93\x04\x00", 4));
  EXPECT_EQ(DecompressStr(bigFrame), big);
}

TEST(CompressStrTest, EveryLevelRoundTripsAndBadLevelRaisesZlibMessage) {
  const std::string data = Repetitive(5000);
  for (int level = 0; level <= 12; ++level)
    EXPECT_EQ(DecompressStr(CompressStr(data, level)), data) << level;
  EXPECT_LT(CompressStr(data, 3).size(), CompressStr(data, 0).size());
  // These are the nearest values outside the accepted range 0 to 12.
  for (const int level : {-1, 13}) {
    try {
      CompressStr(data, level);
      ADD_FAILURE() << "level " << level << " accepted";
    } catch (const ECompressError& error) {
      EXPECT_STREQ(error.what(), "stream error");
    }
  }
}

TEST(DecompressStrTest, SizeFieldIsOnlyAHint) {
  const std::string data = Repetitive(100000);
  std::string frame = CompressStr(data);
  for (const std::string& size : {std::string(4, '\0'), std::string("\x01\x00\x00\x00", 4),
                                  std::string("\xff\xff\xff\xff", 4)}) {
    // The stream stays the same while the size claims 0, 1 or 4294967295 bytes, so the output
    // length has to come from the stream.
    frame.replace(0, 4, size);
    EXPECT_EQ(DecompressStr(frame), data);
  }
  // Bytes after the end of the stream are ignored.
  EXPECT_EQ(DecompressStr(CompressStr("abc") + "trailing"), "abc");
}

TEST(DecompressStrTest, ShortFramesAreEmptyAndBadStreamsRaise) {
  // Up to four bytes there is no stream at all, which is not an error; a fifth byte already starts
  // one, and then it must be complete.
  for (const std::string& frame : {std::string(), std::string("\x03"), std::string(4, 'x')})
    EXPECT_EQ(DecompressStr(frame), "");

  const std::string good = CompressStr(Repetitive(2000));
  std::string flipped = good;
  // Flipping four bits in the middle leaves the size and the zlib header intact, so the damage is
  // found only while decoding or by the checksum.
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x55);
  const std::string bad[] = {
      std::string("\x03\x00\x00\x00garbage", 11),  // wrong header
      good.substr(0, 5),                           // header byte only
      good.substr(0, good.size() / 2),             // truncated stream
      good.substr(0, good.size() - 1),             // checksum cut
      flipped,                                     // corrupt data or checksum
      std::string("\x00\x00\x00\x00\x78\x9c", 6),  // zlib header, nothing else
  };
  for (const std::string& frame : bad) {
    try {
      DecompressStr(frame);
      ADD_FAILURE() << "accepted a bad frame of " << frame.size() << " bytes";
    } catch (const EDecompressError& error) {
      EXPECT_STREQ(error.what(), "SDecomp: Data Error!");
    }
  }
}

}  // namespace
}  // namespace brindle

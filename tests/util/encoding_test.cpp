#include "util/encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/scramble_keys.h"

namespace brindle {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (const int v : values)
    s += static_cast<char>(v);
  return s;
}

// Every byte value and a few lengths, so partial last groups and bytes occur.
std::vector<std::string> Samples() {
  std::vector<std::string> samples = {std::string(1, '\0'), "a", "ab", "abc", "abcd", "\xff\xfe"};
  std::string all;
  for (int b = 0; b < 256; ++b)
    all += static_cast<char>(b);
  samples.push_back(all);
  // 256 bytes leave one byte over a multiple of three and these 101 leave two, so both partial
  // Radix64 endings also occur in long input.
  samples.push_back(all.substr(7, 101));
  return samples;
}

// Groups are taken from the low end of each byte, and leftover high bits become the low bits of
// the next group. For "abc" (0x61 0x62 0x63) with n = 6, the low six bits of 0x61 give 33; its top
// bits 01 below the low four bits 0010 of 0x62 give 001001, which is 9.
TEST(BitGroupsTest, KnownGroupings) {
  const struct {
    std::string bytes;
    int n;
    std::string groups;
  } cases[] = {
      {"abc", 6, Bytes({33, 9, 54, 24})},
      {Bytes({255}), 3, Bytes({7, 7, 3})},
      {Bytes({1, 2}), 7, Bytes({1, 4, 0})},
      {Bytes({0xA5}), 1, Bytes({1, 0, 1, 0, 0, 1, 0, 1})},
      {Bytes({0xA5, 0x3C}), 8, Bytes({0xA5, 0x3C})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitBits(c.bytes, c.n), c.groups) << c.n;
    EXPECT_EQ(JoinBits(c.groups, c.n), c.bytes) << c.n;
  }
  // A short last group gives a byte with its missing high bits zero.
  EXPECT_EQ(JoinBits(Bytes({7}), 3), Bytes({7}));
  // Only the low n bits of a group count.
  EXPECT_EQ(JoinBits(Bytes({0xFF, 0xFF}), 4), Bytes({0xFF}));
}

TEST(BitGroupsTest, GroupCountsAndRoundTripForEveryWidth) {
  for (const std::string& s : Samples()) {
    for (int n = 1; n <= 8; ++n) {
      const std::string groups = SplitBits(s, n);
      const auto width = static_cast<size_t>(n);
      EXPECT_EQ(groups.size(), (8 * s.size() + width - 1) / width);
      for (const char g : groups)
        ASSERT_LT(static_cast<unsigned char>(g), 1u << n);
      EXPECT_EQ(JoinBits(groups, n), s) << "n=" << n << " size=" << s.size();
    }
  }
}

TEST(BitGroupsTest, BadWidthOrEmptyInputGivesEmpty) {
  for (const int n : {0, -1, 9, 64}) {
    EXPECT_EQ(SplitBits("abc", n), "") << n;
    EXPECT_EQ(JoinBits("abc", n), "") << n;
  }
  EXPECT_EQ(SplitBits("", 6), "");
  EXPECT_EQ(JoinBits("", 6), "");
}

TEST(Radix64Test, AlphabetMapping) {
  const std::string ends = {kRadix64Alphabet.front(), kRadix64Alphabet.back()};
  EXPECT_EQ(GroupsToText(Bytes({0, 63})), ends);
  // A group of 64 has no character, and one such group empties the whole result instead of being
  // skipped.
  EXPECT_EQ(GroupsToText(Bytes({0, 64})), "");
  EXPECT_EQ(TextToGroups(kRadix64Alphabet).size(), 64u);
  EXPECT_EQ(TextToGroups(std::string(kRadix64Alphabet) + " "), "");
  EXPECT_EQ(kRadix64Alphabet.find(' '), std::string_view::npos);
}

TEST(Radix64Test, RoundTripLengthAndBadText) {
  for (const std::string& s : Samples()) {
    const std::string text = Radix64Encode(s);
    // There is no padding, so the length shows the partial ending: 1, 2 and 3 bytes give 2, 3 and
    // 4 characters.
    EXPECT_EQ(text.size(), (4 * s.size() + 2) / 3);
    EXPECT_EQ(TextToGroups(text).size(), text.size()) << "only alphabet characters";
    EXPECT_EQ(Radix64Decode(text), s);
  }
  EXPECT_EQ(Radix64Encode(""), "");
  EXPECT_EQ(Radix64Decode(""), "");
  // One foreign character at the end, the start or in the middle makes the whole text decode to
  // nothing, even though the rest is valid.
  const std::string good = Radix64Encode("user");
  for (const std::string& bad :
       {good + "=", " " + good, good.substr(0, 2) + "\xc4" + good, std::string("\0", 1) + good}) {
    EXPECT_EQ(Radix64Decode(bad), "");
  }
}

TEST(XorTest, KeyRepeatsAndEmptyKeyOrTextIsUnchanged) {
  // The key restarts after its second byte: 1^1, 2^2, 3^1, 4^2, 5^1 gives 0, 0, 2, 6, 4.
  EXPECT_EQ(XorWithKey(Bytes({1, 2, 3, 4, 5}), Bytes({1, 2})), Bytes({0, 0, 2, 6, 4}));
  EXPECT_EQ(XorWithKey("abc", ""), "abc");
  EXPECT_EQ(XorWithKey("", "key"), "");
  const std::string s = "some text that is longer than the key";
  EXPECT_EQ(XorWithKey(XorWithKey(s, LibraryKey()), LibraryKey()), s);

  std::string t = Bytes({0, 0xFF, 0x5A});
  XorWithByte(t, 0x0F);
  EXPECT_EQ(t, Bytes({0x0F, 0xF0, 0x55}));
}

TEST(RollScrambleTest, FirstByteUsesStartKeyAndRoundTrips) {
  // Bits 8 to 15 of the key mask a byte. Scrambling a zero byte therefore yields the mask itself.
  const auto firstMask = static_cast<char>((kRollStartKey >> 8) & 0xFF);
  EXPECT_EQ(RollScramble(std::string(1, '\0')), std::string(1, firstMask));
  // The second byte's key depends on the first scrambled byte.
  const uint32_t key =
      (static_cast<unsigned char>('a' ^ firstMask) + kRollStartKey) * kRollMultiplier + kRollAddend;
  // As the key is computed from the scrambled byte and not the plain one, unscrambling can rebuild
  // it from its input.
  EXPECT_EQ(RollScramble("ab")[1], static_cast<char>('b' ^ ((key >> 8) & 0xFF)));
  for (const std::string& s : Samples()) {
    const std::string scrambled = RollScramble(s);
    EXPECT_EQ(scrambled.size(), s.size());
    EXPECT_EQ(RollUnscramble(scrambled), s);
  }
  EXPECT_EQ(RollScramble(""), "");
}

// Bytes trade places with their mirror position, but the pair nearest the middle stays: "abcdef"
// swaps a/f and b/e and keeps c and d. With two or three bytes there is only one pair, and that
// one is swapped.
TEST(MirrorSwapTest, SwapsAllButTheInnermostPair) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},         {"a", "a"},         {"ab", "ba"},         {"abc", "cba"},
      {"abcd", "dbca"}, {"abcde", "ebcda"}, {"abcdef", "fecdba"}, {"abcdefg", "gfcdeba"},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    MirrorSwap(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
  std::string all;
  // The text grows by one character in the loop header, so each pass tests exactly length bytes,
  // from 0 to 39.
  for (int length = 0; length < 40; ++length, all += static_cast<char>('A' + length)) {
    std::string twice = all;
    MirrorSwap(twice);
    MirrorSwap(twice);
    EXPECT_EQ(twice, all);
  }
}

TEST(ScrambleKeysTest, KeysAreSettable) {
  const std::string library = LibraryKey();
  const std::string dictionary = DictionaryKey();
  EXPECT_EQ(library, kDefaultLibraryKey);
  EXPECT_EQ(dictionary, kDefaultDictionaryKey);
  SetLibraryKey("mine");
  SetDictionaryKey("ours");
  EXPECT_EQ(LibraryKey(), "mine");
  EXPECT_EQ(DictionaryKey(), "ours");
  // Other tests in this program use the keys too, and this test itself expects the defaults at its
  // start.
  SetLibraryKey(library);
  SetDictionaryKey(dictionary);
}

}  // namespace
}  // namespace brindle

/*
 * Turns byte strings into other byte strings, each function working from its arguments and
 * compile-time constants, so no call depends on an earlier one. Radix-64 runs in two stages:
 * encoding cuts bytes into 6-bit groups and then maps the groups to characters, and decoding
 * undoes the two stages in reverse order. Failure travels as an empty string, which the next stage
 * passes on, so a result alone does not tell bad input from empty input. The rolling scramble uses
 * one routine for both directions, differing only in which byte feeds the key.
 */
#include "util/encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "util/scramble_keys.h"

namespace brindle {
namespace {

constexpr unsigned char kNotInAlphabet = 0xFF;

// Inverts the alphabet. The fill comes first so that a byte outside the alphabet stays distinct
// from the character whose index is 0.
constexpr std::array<unsigned char, 256> MakeAlphabetIndex() {
  std::array<unsigned char, 256> index{};
  index.fill(kNotInAlphabet);
  for (size_t i = 0; i < kRadix64Alphabet.size(); ++i) {
    index[static_cast<unsigned char>(kRadix64Alphabet[i])] = static_cast<unsigned char>(i);
  }
  return index;
}

constexpr std::array<unsigned char, 256> kAlphabetIndex = MakeAlphabetIndex();

bool IsGroupWidth(int n) {
  return n >= 1 && n <= 8;
}

enum class TRollDirection { Scramble, Unscramble };

std::string Roll(std::string_view s, TRollDirection direction) {
  std::string out(s.size(), '\0');
  uint32_t key = kRollStartKey;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto in = static_cast<unsigned char>(s[i]);
    const auto produced = static_cast<unsigned char>(in ^ ((key >> 8) & 0xFF));
    out[i] = static_cast<char>(produced);
    // The key advances on the scrambled byte in both directions, output here or input there, so
    // both runs see the same key sequence.
    const uint32_t scrambled = direction == TRollDirection::Scramble ? produced : in;
    key = (scrambled + key) * kRollMultiplier + kRollAddend;  // modulo 2^32 by wrap-around
  }
  return out;
}

}  // namespace

std::string SplitBits(std::string_view s, int n) {
  if (s.empty() || !IsGroupWidth(n))
    return {};
  const uint32_t mask = (1u << n) - 1;
  const auto width = static_cast<unsigned>(n);
  // With n = 6 the bytes 0x41 0x42 give the groups 1, 9, 4: 0x41 leaves one pending bit pattern of
  // 1 in 2 bits, 0x42 joins it as 265, and 4 remains for the last group. Fewer than n bits stay
  // pending, so `bits` cannot overflow.
  std::string groups;
  groups.reserve((s.size() * 8 + width - 1) / width);
  uint32_t bits = 0;  // pending bits, the oldest in bit 0
  unsigned count = 0;
  for (const char c : s) {
    bits |= static_cast<uint32_t>(static_cast<unsigned char>(c)) << count;
    count += 8;
    while (count >= width) {
      groups += static_cast<char>(bits & mask);
      bits >>= width;
      count -= width;
    }
  }
  if (count > 0)
    groups += static_cast<char>(bits & mask);
  return groups;
}

std::string JoinBits(std::string_view groups, int n) {
  if (groups.empty() || !IsGroupWidth(n))
    return {};
  const uint32_t mask = (1u << n) - 1;
  const auto width = static_cast<unsigned>(n);
  // Three 6-bit groups hold 18 bits but give 2 * 6 / 8 + 1 = 2 bytes; the 2 bits left over are
  // padding from SplitBits.
  const size_t size = (groups.size() - 1) * width / 8 + 1;
  std::string bytes;
  bytes.reserve(size + 1);
  uint32_t bits = 0;
  unsigned count = 0;
  for (const char g : groups) {
    bits |= (static_cast<unsigned char>(g) & mask) << count;
    count += width;
    while (count >= 8) {
      bytes += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  }
  if (count > 0)
    bytes += static_cast<char>(bits & 0xFF);
  bytes.resize(size);  // bits beyond the last whole group's byte are dropped
  return bytes;
}

std::string GroupsToText(std::string_view groups) {
  std::string text(groups.size(), '\0');
  for (size_t i = 0; i < groups.size(); ++i) {
    const auto value = static_cast<unsigned char>(groups[i]);
    if (value >= kRadix64Alphabet.size())
      return {};
    text[i] = kRadix64Alphabet[value];
  }
  return text;
}

std::string TextToGroups(std::string_view text) {
  std::string groups(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char value = kAlphabetIndex[static_cast<unsigned char>(text[i])];
    if (value == kNotInAlphabet)
      return {};
    groups[i] = static_cast<char>(value);
  }
  return groups;
}

// An empty text passes, as there is no character to reject.
bool IsRadix64Text(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return kAlphabetIndex[static_cast<unsigned char>(c)] != kNotInAlphabet;
  });
}

std::string Radix64Encode(std::string_view s) {
  return GroupsToText(SplitBits(s, 6));
}

std::string Radix64Decode(std::string_view text) {
  return JoinBits(TextToGroups(text), 6);
}

std::string XorWithKey(std::string_view s, std::string_view key) {
  std::string out(s);
  if (key.empty())
    return out;
  for (size_t i = 0, k = 0; i < out.size(); ++i) {
    out[i] = static_cast<char>(out[i] ^ key[k]);
    if (++k == key.size())
      k = 0;
  }
  return out;
}

void XorWithByte(std::string& s, unsigned char b) {
  for (char& c : s)
    c = static_cast<char>(c ^ b);
}

std::string RollScramble(std::string_view s) {
  return Roll(s, TRollDirection::Scramble);
}

std::string RollUnscramble(std::string_view s) {
  return Roll(s, TRollDirection::Unscramble);
}

void MirrorSwap(std::string& s) {
  const size_t m = s.size();
  if (m < 2)
    return;
  // The count is 1 for 2 to 5 bytes and 2 for 6 or 7, so "abcde" becomes "ebcda".
  const size_t pairs = m / 2 > 1 ? m / 2 - 1 : 1;
  for (size_t i = 0; i < pairs; ++i)
    std::swap(s[i], s[m - 1 - i]);
}

}  // namespace brindle

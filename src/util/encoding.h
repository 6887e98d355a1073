// Byte-string transforms behind the stored and transmitted forms: bit regrouping, the
// radix-64 text form, three scrambles and the mirrored byte swap. Each is reproduced
// exactly, because what one side writes another side reads. None of them throws.
#pragma once

#include <string>
#include <string_view>

namespace brindle {

// Cuts `s`, read as one bit stream least significant bit first, into n-bit groups, one per
// byte (low bits; the last group's missing high bits are zero). ceil(8 * size / n) groups;
// empty when `s` is empty or n is outside 1..8.
std::string SplitBits(std::string_view s, int n);

// Joins the low n bits of each group into bytes, the reverse of SplitBits:
// floor((groups - 1) * n / 8) + 1 bytes. Empty when `groups` is empty or n is outside 1..8.
std::string JoinBits(std::string_view groups, int n);

// Each group value becomes its radix-64 alphabet character; empty when any value is above 63.
std::string GroupsToText(std::string_view groups);
// Each character becomes its alphabet index; empty when any character is not in it.
std::string TextToGroups(std::string_view text);
// Whether every character of `text` is in the radix-64 alphabet.
bool IsRadix64Text(std::string_view text);

// GroupsToText(SplitBits(s, 6)): ceil(4 * size / 3) characters, no fill characters.
std::string Radix64Encode(std::string_view s);
// JoinBits(TextToGroups(text), 6); empty for a text with a character outside the alphabet.
std::string Radix64Decode(std::string_view text);

// Byte i of `s` XOR byte (i mod key size) of `key`; `s` unchanged when either is empty.
std::string XorWithKey(std::string_view s, std::string_view key);
// Every byte of `s` XOR `b`, in place.
void XorWithByte(std::string& s, unsigned char b);

// The rolling-key stream scramble and its reverse; the output has the input's size.
std::string RollScramble(std::string_view s);
std::string RollUnscramble(std::string_view s);

// Swaps the mirrored byte pairs of `s` in place, from the outside in, all but the innermost
// pair (but always the outermost one): "abcd" -> "dbca", "abcdef" -> "fecdba", "abc" ->
// "cba". Its own inverse.
void MirrorSwap(std::string& s);

}  // namespace brindle

#include "fingerprint/keyword_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fingerprint/fingerprint.h"
#include "util/codepage.h"

namespace brindle {
namespace {

constexpr std::array<bool, 256> MakeBreakTable() {
  std::array<bool, 256> breaks{};
  for (size_t byte = 0; byte < breaks.size(); ++byte) {
    breaks[byte] = !((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte >= 129);
  }
  return breaks;
}
constexpr std::array<bool, 256> kBreaks = MakeBreakTable();

constexpr uint64_t kHighBits = 0x8080808080808080ull;

// The classes of the 8 bytes at `bytes`, in the high bit of each byte's place: `word` for a
// word byte, `high` for a byte of 129 and above. Without a branch per byte.
struct TEightClasses {
  uint64_t word;
  uint64_t high;
};
inline TEightClasses ClassifyEight(const unsigned char* bytes) {
  uint64_t eight = 0;
  std::memcpy(&eight, bytes, sizeof eight);
  if constexpr (std::endian::native == std::endian::big)
    eight = __builtin_bswap64(eight);  // the first byte in the lowest place
  const uint64_t low = eight & ~kHighBits;
  // Each addition stays within its byte: the 7 low bits plus at most 0x7F.
  const uint64_t high = eight & (low + 0x7F7F7F7F7F7F7F7Full) & kHighBits;  // 128 is a break
  // Setting bit 5 takes A..Z to a..z and every other 7-bit value outside a..z; adding sets the
  // high bit from 'a' on, and from '{' on.
  const uint64_t folded = low | 0x2020202020202020ull;
  const uint64_t letter =
      (folded + 0x1F1F1F1F1F1F1F1Full) & ~(folded + 0x0505050505050505ull) & ~eight & kHighBits;
  return {high | letter, high};
}

// The high bits of 8 bytes' places as 8 bits, byte k's as bit k.
uint64_t HighBitsGathered(uint64_t highBits) {
  return (highBits * 0x0002040810204081ull) >> 56;
}

// One bit per byte of a text, 64 bytes to a number (byte k is bit k % 64 of number k / 64).
using TByteBits = std::vector<uint64_t>;

// The first position in [from, to) whose bit in `bits` is `kSet`, else `to`. `bits` covers
// `to` or more bytes.
template <bool kSet>
inline size_t FirstIn(const TByteBits& bits, size_t from, size_t to) {
  if (from >= to)
    return to;
  const auto get = [&bits](size_t n) { return kSet ? bits[n] : ~bits[n]; };
  size_t n = from / 64;
  uint64_t found = get(n) & (~uint64_t{0} << (from % 64));
  while (found == 0) {
    if (++n * 64 >= to)
      return to;
    found = get(n);
  }
  return std::min(to, n * 64 + static_cast<size_t>(std::countr_zero(found)));
}

bool IsDigit(unsigned char byte) {
  return byte >= '0' && byte <= '9';
}

// One scan of one text. The text is taken as runs of word bytes, between which no keyword
// reaches; in a code page with the four-byte form a four-byte character is word bytes, its
// digits included, and no keyword starts after its first byte. In a run, a cursor walks the
// start positions by the rules: the longest phrase that starts there (one walk of the trie),
// else a chunk of ASCII letters, else one byte on.
class TKeywordScan {
 public:
  TKeywordScan(const TKeywordDictionary& dictionary, std::string_view text,
               TKeywordCounter& counter)
      : trie_(dictionary.Trie()),
        width_(dictionary.Width()),
        text_(text),
        bytes_(reinterpret_cast<const unsigned char*>(text.data())),
        counter_(counter),
        fourByteForm_(HasFourByteForm()),
        charStarts_(text) {}

  void Run() {
    const size_t size = text_.size();
    ClassifyText();
    size_t n = 0;                      // the number of wordBytes_ that holds the next run
    uint64_t pending = wordBytes_[0];  // its bits not yet passed
    for (;;) {
      while (pending == 0) {
        if (++n == wordBytes_.size())
          return;
        pending = wordBytes_[n];
      }
      const size_t at = n * 64 + static_cast<size_t>(std::countr_zero(pending));
      // Adding the run's lowest bit carries through the run to the bit past it, unless the
      // run goes on into the next number.
      const uint64_t past = (pending + (pending & (0 - pending))) & ~pending;
      const size_t end = RunEnd(past != 0 ? n * 64 + static_cast<size_t>(std::countr_zero(past))
                                          : FirstIn<false>(wordBytes_, (n + 1) * 64, size));
      if (end - at <= width_ && !HasHighByte(at, end) && !trie_.Begins(bytes_[at])) {
        // The most common run: a word of ASCII letters, no longer than W, that no entry
        // begins. No phrase starts at its start, so it is one keyword (of 2 bytes or more).
        if (end - at >= 2)
          counter_.CountWord(text_.substr(at, end - at), size - at);
      } else {
        ScanRun(at, end, FirstIn<true>(highBytes_, at, end));
      }
      n = end / 64;
      pending = wordBytes_[n] & (~uint64_t{0} << (end % 64));
    }
  }

 private:
  // Sets wordBytes_ and highBytes_ from the text, eight bytes at a time.
  void ClassifyText() {
    const size_t size = text_.size();
    wordBytes_.assign(size / 64 + 1, 0);
    highBytes_.assign(size / 64 + 1, 0);
    for (size_t at = 0; at < size; at += 8) {
      std::array<unsigned char, 8> eight{};  // past the end: NUL, a break
      std::memcpy(eight.data(), bytes_ + at, std::min<size_t>(8, size - at));
      const TEightClasses classes = ClassifyEight(eight.data());
      const unsigned shift = at % 64;
      wordBytes_[at / 64] |= HighBitsGathered(classes.word) << shift;
      highBytes_[at / 64] |= HighBitsGathered(classes.high) << shift;
    }
  }

  // The end of a run of word bytes whose word bytes by the break table alone end at `at`:
  // there, unless the break is the digit of a four-byte character. Notes the run's four-byte
  // characters in fourByteStarts_.
  size_t RunEnd(size_t at) {
    const size_t size = text_.size();
    fourByteStarts_.clear();
    while (at < size && fourByteForm_ && bytes_[at - 1] >= 0x81 && StartsFourByteChar(at - 1)) {
      fourByteStarts_.push_back(at - 1);
      at = FirstIn<false>(wordBytes_, at + 3, size);
    }
    return at;
  }

  // Whether [from, to) holds a byte of 129 or above.
  bool HasHighByte(size_t from, size_t to) const {
    const size_t n = from / 64;
    if (to - n * 64 > 64)
      return FirstIn<true>(highBytes_, from, to) != to;
    const uint64_t below = to - n * 64 == 64 ? ~uint64_t{0} : (uint64_t{1} << (to - n * 64)) - 1;
    return (highBytes_[n] & below & (~uint64_t{0} << (from % 64))) != 0;
  }

  // Whether a four-byte character starts at `at`, read from the start of the text.
  bool StartsFourByteChar(size_t at) {
    if (at + 3 >= text_.size() || bytes_[at] < 0x81 || !IsDigit(bytes_[at + 1]) ||
        bytes_[at + 2] < 0x81 || !IsDigit(bytes_[at + 3])) {
      return false;
    }
    return CharLength(text_, at) == 4 && charStarts_.StartsChar(at);
  }

  void ScanRun(size_t start, size_t end, size_t firstHigh) {
    size_t nextHigh = firstHigh;  // the first byte of 128 or above from i on, else the end
    size_t fourByte = 0;          // the first of fourByteStarts_ that may hold i
    // The last byte of a run never starts a keyword: a keyword has at least 2 bytes.
    for (size_t i = start; i + 1 < end;) {
      if (!fourByteStarts_.empty() && InsideFourByteChar(i, fourByte)) {
        ++i;
        continue;
      }
      const TKeywordTrie::TNodeId phrase = trie_.Begins(bytes_[i])
                                               ? trie_.LongestPhrase(text_.substr(i, end - i))
                                               : TKeywordTrie::kRoot;
      if (phrase != TKeywordTrie::kRoot) {
        const size_t length = trie_.Length(phrase);
        counter_.CountPhrase(trie_.PhraseNumber(phrase), text_.substr(i, length));
        i += length;
        continue;
      }
      const size_t chunkEnd = std::min(end, i + width_);
      if (nextHigh < i)
        nextHigh = FirstIn<true>(highBytes_, i, end);
      if (chunkEnd - i >= 2 && nextHigh >= chunkEnd) {
        counter_.CountWord(text_.substr(i, chunkEnd - i), text_.size() - i);
        i = chunkEnd;
        continue;
      }
      ++i;
    }
  }

  // Whether position `at` lies after the first byte of one of the run's four-byte
  // characters; `from` is the first of them that may hold it, kept between calls.
  bool InsideFourByteChar(size_t at, size_t& from) const {
    while (from < fourByteStarts_.size() && fourByteStarts_[from] + 3 < at)
      ++from;
    return from < fourByteStarts_.size() && fourByteStarts_[from] < at;
  }

  const TKeywordTrie& trie_;
  const size_t width_;
  const std::string_view text_;
  const unsigned char* const bytes_;
  TKeywordCounter& counter_;
  const bool fourByteForm_;
  TCharStarts charStarts_;
  std::vector<size_t> fourByteStarts_;
  TByteBits wordBytes_;  // per byte: a word byte (by the break table alone)
  TByteBits highBytes_;  // per byte: 129 and above
};

}  // namespace

bool IsWordBreak(unsigned char byte) {
  return kBreaks[byte];
}

void ScanKeywords(const TKeywordDictionary& dictionary, std::string_view loweredText,
                  TKeywordCounter& counter) {
  TKeywordScan(dictionary, loweredText, counter).Run();
}

}  // namespace brindle

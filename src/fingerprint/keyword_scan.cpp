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
TEightClasses ClassifyEight(const unsigned char* bytes) {
  static_assert(std::endian::native == std::endian::little, "bytes are read in memory order");
  uint64_t eight = 0;
  std::memcpy(&eight, bytes, sizeof eight);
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

// The index of the first byte whose high bit `bits` has, of 8.
size_t FirstByte(uint64_t bits) {
  return static_cast<size_t>(std::countr_zero(bits)) / 8;
}

bool IsDigit(unsigned char byte) {
  return byte >= '0' && byte <= '9';
}

using TState = TKeywordAutomaton::TState;

// One scan of one text. The text is taken as runs of word bytes, between which no keyword
// reaches; in a code page with the four-byte form a four-byte character is word bytes, its
// digits included, and no keyword starts after its first byte.
//
// In a run, a cursor walks the start positions by the rules: the longest phrase that starts
// there, else a chunk of ASCII letters, else one byte on. The automaton reads ahead of the
// cursor just far enough to know the longest phrase at the cursor: it is known once no entry
// begun at or before the cursor can still go on. Every phrase the automaton passes is noted
// at its start, in a ring that holds the positions the automaton is ahead by.
class TKeywordScan {
 public:
  TKeywordScan(const TKeywordDictionary& dictionary, std::string_view text,
               TKeywordCounter& counter)
      : automaton_(dictionary.Automaton()),
        width_(dictionary.Width()),
        text_(text),
        bytes_(reinterpret_cast<const unsigned char*>(text.data())),
        counter_(counter),
        fourByteForm_(HasFourByteForm()),
        charStarts_(text),
        longest_(std::bit_ceil(std::min(automaton_.LongestEntry(), text.size()) + 2)) {}

  void Run() {
    const size_t size = text_.size();
    for (size_t at = 0; at < size;) {
      at = NextWordByte(at);
      if (at == size)
        break;
      size_t firstHigh = 0;
      const size_t end = RunEnd(at, firstHigh);
      if (firstHigh == end && end - at <= width_ && !automaton_.Begins(bytes_[at])) {
        // The most common run: a word of ASCII letters, no longer than W, that no entry
        // begins. No phrase starts at its start, so it is one keyword (of 2 bytes or more).
        if (end - at >= 2)
          counter_.CountWord(text_.substr(at, end - at), size - at);
      } else {
        ScanRun(at, end, firstHigh);
      }
      at = end;
    }
  }

 private:
  // The end of the run of word bytes that begins at `start`; `firstHigh` gets its first byte
  // of 128 or above (else the end). Notes the run's four-byte characters in fourByteStarts_.
  size_t RunEnd(size_t start, size_t& firstHigh) {
    const size_t size = text_.size();
    fourByteStarts_.clear();
    firstHigh = size;
    size_t at = start;
    for (;;) {
      at = WordBytesEnd(at, firstHigh);
      // A digit ends the run unless it is the second byte of a four-byte character.
      if (at == size || !fourByteForm_ || !StartsFourByteChar(at - 1))
        break;
      firstHigh = std::min(firstHigh, at - 1);
      fourByteStarts_.push_back(at - 1);
      at += 3;
    }
    firstHigh = std::min(firstHigh, at);
    return at;
  }

  // The first word byte at or after `at`, else the end of the text.
  size_t NextWordByte(size_t at) const {
    const size_t size = text_.size();
    for (; at + 8 <= size; at += 8) {
      const uint64_t word = ClassifyEight(bytes_ + at).word;
      if (word != 0)
        return at + FirstByte(word);
    }
    while (at < size && kBreaks[bytes_[at]])
      ++at;
    return at;
  }

  // The first break at or after `at` (by the break table alone), else the end of the text;
  // `firstHigh` gets the first byte of 128 or above before it, unless it holds one already
  // (the end of the text: none).
  size_t WordBytesEnd(size_t at, size_t& firstHigh) const {
    const size_t size = text_.size();
    for (; at + 8 <= size; at += 8) {
      const TEightClasses classes = ClassifyEight(bytes_ + at);
      const uint64_t breaks = ~classes.word & kHighBits;
      const uint64_t high = classes.high & ((breaks & (0 - breaks)) - 1);  // before the break
      if (high != 0 && firstHigh == size)
        firstHigh = at + FirstByte(high);
      if (breaks != 0)
        return at + FirstByte(breaks);
    }
    for (; at < size && !kBreaks[bytes_[at]]; ++at) {
      if (bytes_[at] >= 128 && firstHigh == size)
        firstHigh = at;
    }
    return at;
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
    const size_t mask = longest_.size() - 1;
    TState state = TKeywordAutomaton::kStart;
    size_t read = start;          // the automaton has read the bytes before `read`
    size_t nextHigh = firstHigh;  // the first byte of 128 or above from i on, else the end
    size_t fourByte = 0;          // the first of fourByteStarts_ that may hold i
    // The last byte of a run never starts a keyword: a keyword has at least 2 bytes.
    for (size_t i = start; i + 1 < end;) {
      if (!fourByteStarts_.empty() && InsideFourByteChar(i, fourByte)) {
        ++i;
        continue;
      }
      // Where the automaton has not read up to i, nothing it read can be part of a keyword
      // that starts at i or later, and no phrase starts at i unless an entry begins with its
      // byte.
      TState phrase = TKeywordAutomaton::kStart;
      if (read > i || automaton_.Begins(bytes_[i])) {
        if (read <= i) {
          state = TKeywordAutomaton::kStart;
          read = i;
        }
        while (read < end && read - automaton_.Depth(state) <= i) {
          state = automaton_.Step(state, bytes_[read]);
          longest_[read & mask] = TKeywordAutomaton::kStart;
          for (TState match = automaton_.LongestMatch(state); match != TKeywordAutomaton::kStart;
               match = automaton_.ShorterMatch(match)) {
            longest_[(read + 1 - automaton_.Depth(match)) & mask] = match;
          }
          ++read;
        }
        phrase = longest_[i & mask];
      }
      if (phrase != TKeywordAutomaton::kStart) {
        const size_t length = automaton_.Depth(phrase);
        counter_.CountPhrase(automaton_.PhraseNumber(phrase), text_.substr(i, length));
        i += length;
        continue;
      }
      const size_t chunkEnd = std::min(end, i + width_);
      if (nextHigh < i)
        nextHigh = FirstHigh(i, end);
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

  // The first byte of 128 or above in [from, end), else `end`.
  size_t FirstHigh(size_t from, size_t end) const {
    while (from < end && bytes_[from] < 128)
      ++from;
    return from;
  }

  const TKeywordAutomaton& automaton_;
  const size_t width_;
  const std::string_view text_;
  const unsigned char* const bytes_;
  TKeywordCounter& counter_;
  const bool fourByteForm_;
  TCharStarts charStarts_;
  std::vector<size_t> fourByteStarts_;
  // Per position the automaton is ahead of the cursor by (one more than the longest entry
  // at most): the longest phrase that starts there, known so far.
  std::vector<TState> longest_;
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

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

// Whether the 8 bytes at `bytes` are all breaks: none of 128 or above, none a letter.
bool EightBreaks(const unsigned char* bytes) {
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  uint64_t eight = 0;
  std::memcpy(&eight, bytes, sizeof eight);
  if ((eight & kHighBits) != 0)
    return false;
  // Below 128, setting bit 5 takes A..Z to a..z and every other byte outside a..z; adding
  // then sets a byte's high bit from 'a' on, and from '{' on, without carrying into the next.
  const uint64_t folded = eight | 0x2020202020202020ull;
  const uint64_t fromA = folded + 0x1F1F1F1F1F1F1F1Full;
  const uint64_t pastZ = folded + 0x0505050505050505ull;
  return (fromA & ~pastZ & kHighBits) == 0;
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
      while (at + 8 <= size && EightBreaks(bytes_ + at))
        at += 8;
      while (at < size && kBreaks[bytes_[at]])
        ++at;
      if (at == size)
        break;
      size_t firstHigh = 0;
      const size_t end = RunEnd(at, firstHigh);
      ScanRun(at, end, firstHigh);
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
      for (; at < size && !kBreaks[bytes_[at]]; ++at) {
        if (bytes_[at] >= 128 && firstHigh == size)
          firstHigh = at;
      }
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
      if (read <= i) {
        // Nothing read before i can be part of a keyword that starts at or after i.
        state = TKeywordAutomaton::kStart;
        read = i;
      }
      while (read < end && read - automaton_.Depth(state) <= i) {
        state = automaton_.Step(state, bytes_[read]);
        longest_[read & mask] = TKeywordAutomaton::kStart;
        for (TState phrase = automaton_.LongestMatch(state); phrase != TKeywordAutomaton::kStart;
             phrase = automaton_.ShorterMatch(phrase)) {
          longest_[(read + 1 - automaton_.Depth(phrase)) & mask] = phrase;
        }
        ++read;
      }
      const TState phrase = longest_[i & mask];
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
        counter_.CountWord(text_.substr(i, chunkEnd - i));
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

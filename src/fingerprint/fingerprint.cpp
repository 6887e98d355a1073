#include "fingerprint/fingerprint.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>

#include "util/codepage.h"
#include "util/encoding.h"
#include "util/files.h"
#include "util/md5.h"
#include "util/scramble_keys.h"
#include "util/strtools.h"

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

// A keyword picks at most 16 positions; the selection looks at one more.
constexpr size_t kSelectionWindow = 17;

// The id of a keyword that is no dictionary phrase (a run of ASCII letters). A dictionary
// phrase is never such a run: the scan counts a run only where no phrase begins.
constexpr uint32_t kNotAPhrase = 0;

// The keywords of one text and their counts; keys are views into the counted text. A
// dictionary phrase is told apart by its id alone, other keywords by their bytes.
class TKeywordCounter {
 public:
  // `phraseId`: the dictionary's id of the phrase, else kNotAPhrase.
  void Count(std::string_view keyword, uint32_t phraseId) {
    if ((entries_.size() + 1) * 2 > slots_.size())
      Grow();
    const size_t hash = phraseId != kNotAPhrase ? PhraseHash(phraseId) : Hash(keyword);
    const size_t mask = slots_.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const uint32_t entry = slots_[slot];
      if (entry == 0) {
        entries_.push_back({keyword, 1, hash, phraseId});
        slots_[slot] = static_cast<uint32_t>(entries_.size());
        return;
      }
      TEntry& found = entries_[entry - 1];
      if (found.hash == hash && found.phraseId == phraseId &&
          (phraseId != kNotAPhrase || SameBytes(found.keyword, keyword))) {
        ++found.count;
        return;
      }
    }
  }

  // The first `limit` keywords in the order of the selection: highest count first, equal
  // counts in descending order of the keyword.
  std::vector<TKeywordCount> Sorted(size_t limit) const {
    // Keywords hold only lower-case letters and bytes of 129 and above. On them the string
    // list's case-insensitive comparison (a to z taken as A to Z, below 129 either way) is
    // the plain byte order.
    const auto before = [](const TEntry* a, const TEntry* b) {
      if (a->count != b->count)
        return a->count > b->count;
      return a->keyword > b->keyword;
    };
    limit = std::min(limit, entries_.size());
    if (limit == 0)
      return {};
    // Only the keywords counted at least as often as the limit-th most counted one can be
    // among the first `limit`: the others are left out before any keyword is compared.
    const int least = limit < entries_.size() ? LimitCount(limit) : 0;
    std::vector<const TEntry*> candidates;
    candidates.reserve(entries_.size());
    for (const TEntry& entry : entries_) {
      if (entry.count >= least)
        candidates.push_back(&entry);
    }
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<long>(limit),
                      candidates.end(), before);
    std::vector<TKeywordCount> counts;
    counts.reserve(limit);
    for (size_t i = 0; i < limit; ++i)
      counts.push_back({std::string(candidates[i]->keyword), candidates[i]->count});
    return counts;
  }

 private:
  // The count of the limit-th most counted keyword (limit < the number of keywords). Counts
  // are mostly small: they are tallied, and only keywords counted more often than the tally
  // reaches are ordered by count.
  int LimitCount(size_t limit) const {
    constexpr int kTallied = 64;
    std::array<size_t, kTallied + 1> tally{};
    for (const TEntry& entry : entries_)
      ++tally[static_cast<size_t>(std::min(entry.count, kTallied))];
    size_t above = 0;  // keywords counted more often than `count`
    for (int count = kTallied - 1; count >= 1; --count) {
      above += tally[static_cast<size_t>(count) + 1];
      if (above >= limit)
        break;
      if (above + tally[static_cast<size_t>(count)] >= limit)
        return count;
    }
    if (above < limit)
      return 1;  // not reached: every keyword is counted at least once
    std::vector<int> counts;
    counts.reserve(above);
    for (const TEntry& entry : entries_) {
      if (entry.count >= kTallied)
        counts.push_back(entry.count);
    }
    const auto nth = counts.begin() + static_cast<long>(limit - 1);
    std::nth_element(counts.begin(), nth, counts.end(), std::greater<>());
    return *nth;
  }

  // 1 to 8 bytes as one number that tells them apart (for a given count), read whole: a
  // copy of fewer bytes would reach the number through memory, in several stores.
  static uint64_t Part(const char* bytes, size_t count) {
    const auto load = [bytes]<typename T>(T, size_t at) {
      T value;
      std::memcpy(&value, bytes + at, sizeof value);
      return static_cast<uint64_t>(value);
    };
    if (count == 8)
      return load(uint64_t{}, 0);
    if (count >= 4)
      return load(uint32_t{}, 0) | load(uint32_t{}, count - 4) << 32;
    const auto byte = [bytes](size_t at) { return static_cast<uint64_t>(uint8_t(bytes[at])); };
    return byte(0) | byte(count / 2) << 8 | byte(count - 1) << 16;
  }

  // Whether two keywords hold the same bytes; up to 8 bytes as the one number each makes.
  static bool SameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
      return false;
    if (a.size() <= 8)
      return Part(a.data(), a.size()) == Part(b.data(), b.size());
    return std::memcmp(a.data(), b.data(), a.size()) == 0;
  }

  // The hash of a keyword's bytes and its length.
  static size_t Hash(std::string_view keyword) {
    uint64_t hash = keyword.size() * 0x9E3779B97F4A7C15ull;
    for (size_t at = 0; at < keyword.size(); at += 8) {
      const uint64_t part = Part(keyword.data() + at, std::min<size_t>(8, keyword.size() - at));
      hash = (hash ^ part) * 0xFF51AFD7ED558CCDull;
      hash ^= hash >> 29;
    }
    return static_cast<size_t>(hash);
  }

  static size_t PhraseHash(uint32_t phraseId) {
    return static_cast<size_t>((phraseId * 0x9E3779B97F4A7C15ull) >> 16);
  }

  struct TEntry {
    std::string_view keyword;
    int count;
    size_t hash;
    uint32_t phraseId;
  };

  void Grow() {
    slots_.assign(std::max<size_t>(256, slots_.size() * 2), 0);
    const size_t mask = slots_.size() - 1;
    for (size_t i = 0; i < entries_.size(); ++i) {
      size_t slot = entries_[i].hash & mask;
      while (slots_[slot] != 0)
        slot = (slot + 1) & mask;
      slots_[slot] = static_cast<uint32_t>(i + 1);
    }
  }

  std::vector<uint32_t> slots_;  // 0 free, else an index into entries_ plus 1
  std::vector<TEntry> entries_;
};

// What the scan needs to know of each byte of a text that holds four-byte characters.
enum TByteClass : unsigned char { kWordByte, kBreakByte, kInsideChar };

// The class of every byte of `text` when it holds four-byte characters (a code page with the
// four-byte form): a four-byte character is word bytes, its digits included, and no keyword
// starts after its first byte. Empty when it holds none, and the break table serves alone.
std::vector<TByteClass> FourByteAwareClasses(std::string_view text) {
  const std::vector<size_t> fourByteStarts = FourByteCharStarts(text);
  if (fourByteStarts.empty())
    return {};
  std::vector<TByteClass> classes(text.size());
  for (size_t k = 0; k < text.size(); ++k)
    classes[k] = kBreaks[static_cast<unsigned char>(text[k])] ? kBreakByte : kWordByte;
  for (const size_t start : fourByteStarts) {
    classes[start] = kWordByte;
    for (size_t k = start + 1; k < start + 4; ++k)
      classes[k] = kInsideChar;
  }
  return classes;
}

// The scan of the counting rules in one pass. At each start position it looks for the longest
// dictionary phrase in the chunk (the next W bytes, cut at the first break), else counts a
// chunk of ASCII letters, else steps one byte. No keyword starts inside a four-byte character.
// `classes`: those of FourByteAwareClasses, which are empty exactly when `kFourByte` is false.
template <bool kFourByte>
void ScanKeywordsWith(const TKeywordDictionary& dictionary, std::string_view text,
                      const std::vector<TByteClass>& classes, TKeywordCounter& counter) {
  const size_t size = text.size();
  const size_t width = dictionary.Width();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto isBreak = [&](size_t at) {
    if constexpr (kFourByte)
      return classes[at] == kBreakByte;
    else
      return kBreaks[bytes[at]];
  };
  size_t runEnd = 0;    // the end of the run of word bytes around i
  size_t nextHigh = 0;  // the first byte of 128 or above at or after i, within the run
  // The last byte never starts a keyword.
  for (size_t i = 0; i + 1 < size;) {
    if (isBreak(i) || (kFourByte && classes[i] == kInsideChar)) {
      ++i;
      continue;
    }
    const bool newRun = i >= runEnd;
    if (newRun) {
      // One pass finds both the run's end and its first byte of 128 or above.
      runEnd = i;
      nextHigh = size;
      for (; runEnd < size && !isBreak(runEnd); ++runEnd) {
        if (bytes[runEnd] >= 128 && nextHigh == size)
          nextHigh = runEnd;
      }
      nextHigh = std::min(nextHigh, runEnd);
    } else if (nextHigh < i) {
      nextHigh = i;
      while (nextHigh < runEnd && bytes[nextHigh] < 128)
        ++nextHigh;
    }
    const size_t chunk = std::min(runEnd, i + width) - i;
    const TKeywordDictionary::TPhrase phrase = dictionary.LongestPhrase(text.substr(i, chunk));
    if (phrase.length != 0) {
      counter.Count(text.substr(i, phrase.length), phrase.id);
      i += phrase.length;
    } else if (chunk >= 2 && nextHigh >= i + chunk) {
      counter.Count(text.substr(i, chunk), kNotAPhrase);
      i += chunk;
    } else {
      ++i;
    }
  }
}

void ScanKeywords(const TKeywordDictionary& dictionary, std::string_view text,
                  TKeywordCounter& counter) {
  const std::vector<TByteClass> classes = FourByteAwareClasses(text);
  if (classes.empty())
    ScanKeywordsWith<false>(dictionary, text, classes, counter);
  else
    ScanKeywordsWith<true>(dictionary, text, classes, counter);
}

}  // namespace

bool IsWordBreak(unsigned char byte) {
  return kBreaks[byte];
}

std::vector<TKeywordCount> CountKeywords(const TKeywordDictionary& dictionary,
                                         std::string_view loweredText) {
  TKeywordCounter counter;
  ScanKeywords(dictionary, loweredText, counter);
  return counter.Sorted(std::numeric_limits<size_t>::max());
}

std::string KeywordText(const TKeywordDictionary& dictionary, std::string_view text) {
  const std::string lowered = LowerAscii(text);
  TKeywordCounter counter;
  ScanKeywords(dictionary, lowered, counter);
  std::string result;
  const std::vector<TKeywordCount> counts = counter.Sorted(kSelectionWindow);
  for (size_t p = 0; p < counts.size(); ++p) {
    const int count = counts[p].count;
    if ((count >= 2 && p > 15) || (count == 1 && p > 6))
      break;
    result += counts[p].keyword;
    result += "\r\n";
  }
  return result;
}

std::string PostFingerprint(const TKeywordDictionary& dictionary, std::string_view text) {
  const std::string keywords = KeywordText(dictionary, text);
  return Radix64Encode(Md5Digest(keywords) + ByteSum(keywords));
}

TFingerprinter::TFingerprinter(std::string dictionaryPath)
    : dictionaryPath_(std::move(dictionaryPath)) {}

const TKeywordDictionary& TFingerprinter::Dictionary() {
  if (!dictionary_)
    dictionary_.emplace(DecodeDictionary(ReadFileStr(DictionaryPath())));
  return *dictionary_;
}

const TKeywordDictionary& TFingerprinter::Dictionary(const std::string& version) {
  if (dictionary_ && version != version_)
    dictionary_.reset();
  const TKeywordDictionary& dictionary = Dictionary();
  version_ = version;
  return dictionary;
}

std::string TFingerprinter::DictionaryPath() const {
  return dictionaryPath_.empty() ? DataFilePath("MD5Data.dat") : dictionaryPath_;
}

bool IsPostFingerprint(std::string_view text) {
  constexpr size_t kLength = (8 * (16 + 1) + 5) / 6;  // MD5 digest and byte sum, 6 bits a char
  return text.size() == kLength && text.find_first_not_of(kRadix64Alphabet) == std::string::npos;
}

std::string TFingerprinter::KeywordText(std::string_view text) {
  return brindle::KeywordText(Dictionary(), text);
}

std::string TFingerprinter::PostFingerprint(std::string_view text) {
  return brindle::PostFingerprint(Dictionary(), text);
}

}  // namespace brindle

/*
 * Turns a text into its keyword list and hashes that list into a short printable fingerprint. The
 * text is lower-cased, scanned into a counter shared by the calls of one thread, ranked, cut to
 * the leading keywords and joined; the digest and byte sum of that string are then encoded. The
 * class at the end supplies the dictionary to the same free functions, loading it lazily.
 */
#include "fingerprint/fingerprint.h"

#include <limits>

#include "fingerprint/keyword_counter.h"
#include "fingerprint/keyword_scan.h"
#include "util/encoding.h"
#include "util/files.h"
#include "util/md5.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// A keyword picks at most 16 positions; the selection looks at one more.
constexpr size_t kSelectionWindow = 17;

// The counter of the calling thread, reused text after text (its phrase table is as large as
// the dictionary): cleared when the counts of one text have been taken.
class TThreadCounter {
 public:
  TThreadCounter() : counter_(Counter()) {}
  // Runs on exceptions too, so the next text starts from zero. Two of these alive on one thread
  // would mix their counts.
  ~TThreadCounter() { counter_.Clear(); }
  TThreadCounter(const TThreadCounter&) = delete;
  TThreadCounter& operator=(const TThreadCounter&) = delete;

  TKeywordCounter& operator*() { return counter_; }
  TKeywordCounter* operator->() { return &counter_; }

 private:
  static TKeywordCounter& Counter() {
    thread_local TKeywordCounter counter;
    return counter;
  }
  TKeywordCounter& counter_;
};

}  // namespace

std::vector<TKeywordCount> CountKeywords(const TKeywordDictionary& dictionary,
                                         std::string_view loweredText) {
  TThreadCounter counter;
  ScanKeywords(dictionary, loweredText, *counter);
  return counter->Top(std::numeric_limits<size_t>::max());
}

std::string KeywordText(const TKeywordDictionary& dictionary, std::string_view text) {
  const std::string lowered = LowerAscii(text);
  // The counter's keys are views into `lowered`, which must stay unchanged until Top has copied
  // them into strings.
  TThreadCounter counter;
  ScanKeywords(dictionary, lowered, *counter);
  std::string result;
  const std::vector<TKeywordCount> counts = counter->Top(kSelectionWindow);
  for (size_t p = 0; p < counts.size(); ++p) {
    const int count = counts[p].count;
    // Counts descend, so the first refusal ends the selection. With 3 repeated keywords, singles
    // fill positions 3 to 6; with 9 repeated ones, the first single is at position 9 and is
    // refused.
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
  // Resetting ends the life of the dictionary that earlier calls returned by reference.
  if (dictionary_ && version != version_)
    dictionary_.reset();
  const TKeywordDictionary& dictionary = Dictionary();
  // Recorded only after a successful read: if reading throws, `dictionary_` stays empty and the
  // next call tries again.
  version_ = version;
  return dictionary;
}

std::string TFingerprinter::DictionaryPath() const {
  return dictionaryPath_.empty() ? DataFilePath("MD5Data.dat") : dictionaryPath_;
}

bool IsPostFingerprint(std::string_view text) {
  // 17 bytes are 136 bits; (136 + 5) / 6 rounds up to 23.
  constexpr size_t kLength = (8 * (16 + 1) + 5) / 6;  // MD5 digest and byte sum, 6 bits a char
  return text.size() == kLength && IsRadix64Text(text);
}

std::string TFingerprinter::KeywordText(std::string_view text) {
  // Qualified because the member's name hides the free function.
  return brindle::KeywordText(Dictionary(), text);
}

std::string TFingerprinter::PostFingerprint(std::string_view text) {
  return brindle::PostFingerprint(Dictionary(), text);
}

}  // namespace brindle

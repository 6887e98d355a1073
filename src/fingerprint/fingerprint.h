// The post fingerprint: a post reduced to its most frequent keywords (plain ASCII words and
// entries of the keyword dictionary), hashed with MD5. Fingerprints are exchanged with the
// sharing server and other installations, so every rule here is part of a format; see
// docs/FORMATS.md.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fingerprint/keyword_dictionary.h"

namespace brindle {

struct TKeywordCount {
  std::string keyword;
  int count;
  bool operator==(const TKeywordCount&) const = default;
};

// Word characters are the ASCII letters and the bytes 129 to 255; every other byte breaks,
// except that the digits of a four-byte character (GB18030) are part of it.
bool IsWordBreak(unsigned char byte);

// Counts the keywords of a lower-cased text (LowerAscii): at each word position the longest
// dictionary phrase of at least 3 bytes within the next W word bytes, else a run of 2 to W
// ASCII letters. A four-byte character is one character: no keyword starts inside it. The result
// comes highest count first, equal counts in descending order of the keyword (ASCII case ignored).
// One pass over the text, with one walk of the compiled dictionary per start position.
std::vector<TKeywordCount> CountKeywords(const TKeywordDictionary& dictionary,
                                         std::string_view loweredText);

// The selected keywords of a text (any case), each followed by CR LF: up to 16 repeated
// keywords, or the repeated ones and then single ones up to 7 in all.
std::string KeywordText(const TKeywordDictionary& dictionary, std::string_view text);

// The 23-character fingerprint of a trimmed post text: the radix-64 form of the MD5 digest of
// its keyword text followed by the keyword text's byte sum.
std::string PostFingerprint(const TKeywordDictionary& dictionary, std::string_view text);

// Whether `text` has the form PostFingerprint gives: 23 characters of the radix-64 alphabet.
bool IsPostFingerprint(std::string_view text);

// The fingerprints of one program run: reads the dictionary file on first use and keeps it.
class TFingerprinter {
 public:
  // The dictionary "MD5Data.dat" of the knowledge base, else the shipped one (DataFilePath,
  // when first used).
  TFingerprinter() = default;
  // `dictionaryPath`: the dictionary file (a missing file is an empty dictionary).
  explicit TFingerprinter(std::string dictionaryPath);

  // The dictionary, read on the first call. A file that does not decompress throws
  // "SDecomp: Data Error!" and is read again on the next call.
  const TKeywordDictionary& Dictionary();
  // The same, read again when `version` (what the caller knows of the file, such as its
  // stamp) differs from the version it was last read with.
  const TKeywordDictionary& Dictionary(const std::string& version);
  // The dictionary file Dictionary() reads.
  std::string DictionaryPath() const;

  std::string KeywordText(std::string_view text);
  std::string PostFingerprint(std::string_view text);

 private:
  std::string dictionaryPath_;  // empty: DataFilePath("MD5Data.dat")
  std::optional<TKeywordDictionary> dictionary_;
  std::string version_;  // given when dictionary_ was read; empty when none was
};

}  // namespace brindle

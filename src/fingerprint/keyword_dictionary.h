// The keyword dictionary of the post fingerprint: its entries (Chinese words and phrases in
// the code page, or ASCII phrases), compiled for the keyword scan.
//
// The dictionary file "MD5Data.dat" stores the entries as one text, one entry per line, in
// ascending order under the case-insensitive comparison of the string list; see
// docs/FORMATS.md. Entries are looked up as the string list's bisection would find them, so
// a file that is not in order behaves exactly as it would with the bisection.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fingerprint/keyword_trie.h"

namespace brindle {

class TKeywordDictionary {
 public:
  // An empty dictionary.
  TKeywordDictionary();
  // The dictionary of a text with one entry per line (CR LF, LF or CR; empty lines ignored;
  // lines kept as they are). Throws std::length_error beyond 16 million bytes of entries.
  explicit TKeywordDictionary(std::string_view text);

  // The number of entries.
  size_t Size() const { return size_; }
  // W: the length of the longest entry, at least 20.
  size_t Width() const { return width_; }

  // Whether the dictionary holds `s`, ASCII letter case ignored.
  bool Contains(std::string_view s) const;

  // The entries the scan finds, compiled: those the bisection finds, lower-cased.
  const TKeywordTrie& Trie() const { return trie_; }

 private:
  size_t size_ = 0;
  size_t width_ = 20;
  TKeywordTrie trie_;
};

// The dictionary text inside the content of "MD5Data.dat": the 7-bit groups joined, XORed with
// the dictionary key and decompressed. An empty content gives an empty text. Throws the error
// of DecompressStr ("SDecomp: Data Error!") when the content does not decompress.
std::string DecodeDictionary(std::string_view fileContent);

// The reverse: the file content for a dictionary text.
std::string EncodeDictionary(std::string_view text);

// A dictionary text from a word list (one entry per line, any order): the lines sorted
// ascending under the case-insensitive comparison, with duplicates (in any letter case) and
// empty lines left out, each followed by CR LF.
std::string DictionaryTextFromWordList(std::string_view wordList);

}  // namespace brindle

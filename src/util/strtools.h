// Pure helpers over byte strings: cutting, fields, tokens, lines, searches, wildcards, numbers.
// Texts are bytes in the 8-bit code page; only ASCII letters are ever folded for case.
// Positions are 1-based and 0 means "not found". Nothing here throws or keeps state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brindle {

// Trimming removes every leading and trailing byte whose value is 32 or less: a blank.
// The value of a hexadecimal digit (either case); -1 for any other byte.
inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

inline bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}
std::string Trim(std::string_view s);
// The same as a view into s (valid as long as s's bytes are). Inline: the topic list trims
// every line of its index file.
inline std::string_view TrimView(std::string_view s) {
  size_t first = 0;
  while (first < s.size() && IsBlank(s[first]))
    ++first;
  size_t end = s.size();
  while (end > first && IsBlank(s[end - 1]))
    --end;
  return s.substr(first, end - first);
}

// Cutting at one character.
std::string CopyBefore(std::string_view s, char c);        // all of s when c is absent
std::string CopyAfter(std::string_view s, char c);         // all of s when c is absent
std::string CopyAfterOrEmpty(std::string_view s, char c);  // empty when c is absent
// The rest after the n-th c: n > 0 counts from the left (too few: empty); n < 0 from the right,
// -1 being the last (too few: all of s); n = 0 or an empty s: empty.
std::string CopyAfterNth(std::string_view s, int n, char c);
std::string RightStr(std::string_view s, int n);  // the last n bytes (all when n >= length)

// Fields are maximal runs of non-separator bytes; empty fields never exist. n, first >= 1.
std::string GetField(std::string_view s, int n, char sep);
std::string GetFieldRev(std::string_view s, int n, char sep);  // counted from the right
// Fields first..last (last = 0: to the final field), joined by joiner.
std::string GetFields(std::string_view s, int first, int last, char joiner, char sep);
// Counted from the right; pieces are joined in the order met, right to left.
std::string GetFieldsRev(std::string_view s, int first, int last, char joiner, char sep);
// True when a field of list equals s, ASCII case ignored.
bool InSepList(std::string_view s, std::string_view list, char sep);

// Consuming s from the front.
// Skips leading c bytes, returns the run up to the next c and removes it and that c from s.
std::string CutToken(std::string& s, char c);
// Returns the text before the first CR and removes it, the CR and one LF after it.
std::string CutLine(std::string& s);
// The search-word splitter: plain words, "quoted phrases", 'quoted phrases', and -"excluded"
// or -'excluded' phrases (returned with their leading hyphen).
std::string CutWord(std::string& s);
// Appends `word` to `list`, after `separator` unless `list` is empty.
void AppendSeparated(std::string& list, std::string_view word, std::string_view separator = " ");

// Lines.
// Number of CR bytes, plus 1 when the text does not end in CR or CR LF.
int LineCount(std::string_view s);
// Removes a final CR LF or LF CR pair, else a final CR or LF.
void TrimLineBreak(std::string& s);
bool EndsWithChar(std::string_view s, char c);
// `text` made into one line of a list file (Index.txt, the ini files, the upload record, the
// fingerprint list), whose reader ends a line at CR or LF and the whole file at byte 26:
// each of those three bytes becomes a blank. Every writer of such a line goes through it.
std::string ListLine(std::string_view text);
// `text` made one plain line, as every title and every text from outside that is kept on one
// line is: every control byte (below 32, and 127) becomes a blank, so that it neither breaks a
// list file's lines nor reaches a terminal or pipe as a command. No code page of the program
// (GBK, GB18030, Big5, UTF-8, ...) uses those bytes inside a character: characters stay whole.
std::string PlainLine(std::string_view text);

// Searching.
int FastPos(std::string_view sub, std::string_view s);  // exact bytes
// First ASCII-case-insensitive occurrence starting at or after position start (>= 1).
int SearchPos(std::string_view sub, std::string_view s, int start);
// From the first occurrence of startMark through the end of the first endMark after it (both
// marks included, ASCII case ignored); to the end of s without endMark; empty without startMark.
std::string CopyBetween(std::string_view s, std::string_view startMark, std::string_view endMark);
// Whole-text wildcard match, ASCII case ignored: "*" any run, "?" one byte.
bool WildMatch(std::string_view pattern, std::string_view s);
// Case-sensitive wildcard match of s from position start on. When it matches, the result is one
// more than the position of the text byte matched by the last literal that followed a star; the
// start position when no literal followed a star; 0 when the pattern has no star. 0 otherwise.
int WildPos(std::string_view pattern, std::string_view s, int start);

// Case.
std::string LowerAscii(std::string_view s);
// Whether a and b are equal when ASCII letters are folded.
bool EqualNoCase(std::string_view a, std::string_view b);
// Byte order, or with caseSensitive false byte order with a..z raised to A..Z: negative, zero
// or positive as a sorts before, with or after b.
int CompareStrings(std::string_view a, std::string_view b, bool caseSensitive);
char LowerChar(char c);

// Numbers and switches.
// s trimmed, read as a signed decimal 64-bit integer with an optional sign; def otherwise.
std::int64_t StrToInt64Def(std::string_view s, std::int64_t def);
// "On" -> true, "Off" -> false (trimmed, ASCII case ignored); def for anything else.
bool OnOffToBool(std::string_view s, bool def);
std::string BoolToOnOff(bool b);  // "On" or "Off"
std::string PadLeft(std::string_view s, char ch, int width);
std::string ZeroPad(std::string_view s, int width);
std::string StrToHex(std::string_view s);  // two upper-case hex digits per byte
char ByteSum(std::string_view s);          // sum of the bytes modulo 256

}  // namespace brindle

// The code page of every stored text, and its conversion to and from UTF-8.
//
// The core keeps all texts as bytes in one 8-bit code page (GB18030 unless a knowledge base
// sets another); only the windows and the terminal convert, through ToUtf8 and FromUtf8.
// GB18030 is GBK with a four-byte form for every character GBK lacks: a GBK character keeps
// its bytes, so a GBK file reads and writes as before. In a multi-byte code page a character
// is one byte below 0x80, a lead byte followed by one trail byte, or (GB18030) lead byte,
// digit, lead byte, digit; a byte position may fall in the middle of a character:
// CharLength and TCharStarts tell them apart, for every caller.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// The code page a knowledge base stores its texts in when it names none.
inline constexpr const char* kDefaultCodePage = "GB18030";

// The code page's name as iconv knows it (kDefaultCodePage unless set). Not thread-safe: set
// it once at startup.
const std::string& CodePage();
void SetCodePage(std::string name);

// True when the current code page is a double-byte one (GBK, GB18030, Big5, ...).
bool IsDoubleByteCodePage();

// True when the current code page has GB18030's four-byte form, and so holds every character.
bool HasFourByteForm();

// The length in bytes of the character that starts at `pos` (0-based, before the end) of
// `text`, read from there: 4 for lead byte, digit, lead byte, digit in a code page with the
// four-byte form; else 2 for a lead byte followed by any byte; else 1 (also for a lead byte
// at the very end). Only meaningful at a character start.
size_t CharLength(std::string_view text, size_t pos);

// The positions where the characters of `text` that are four bytes long start, reading it
// from its start as CharLength does; none in a code page without the four-byte form.
std::vector<size_t> FourByteCharStarts(std::string_view text);

// Answers "does byte position i start a character?" for one text, scanning from its start
// with CharLength. Queries with growing positions cost one pass over the text in all; going
// back further than one character restarts the scan. The text must outlive the object.
class TCharStarts {
 public:
  explicit TCharStarts(std::string_view text) : text_(text) {}

  // `pos` is 0-based; positions at or past the end give false.
  bool StartsChar(size_t pos);

 private:
  std::string_view text_;
  size_t previous_ = 0;  // the start of the character that ends at next_
  size_t next_ = 0;      // the first character start not yet passed
};

// Converts code-page bytes to UTF-8. A byte sequence that is not valid in the code page is
// carried into the result as U+FFFD (one per invalid byte), so the result is always valid
// UTF-8; `invalidCount`, when given, receives how many bytes were replaced.
std::string ToUtf8(std::string_view bytes, size_t* invalidCount = nullptr);

// Converts UTF-8 to code-page bytes. A character the code page cannot hold, and any byte
// that is not valid UTF-8, becomes "?"; `invalidCount`, when given, receives how many
// characters or bytes were replaced. GB18030 holds every character: only invalid bytes are
// replaced there.
std::string FromUtf8(std::string_view text, size_t* invalidCount = nullptr);

// The characters of the UTF-8 `text` that FromUtf8 would turn into "?" because the code page
// cannot hold them, each once, as code points in the order of their first appearance. Bytes
// that are not valid UTF-8 are not characters and are not listed.
std::vector<char32_t> CharactersNotKept(std::string_view text);

// Code points written for a message: "U+1F600 U+AC00".
std::string CodePointList(const std::vector<char32_t>& characters);

// Converts text from the character set `from` to the character set `to` (iconv names, the
// code page's among them): a sequence that is not valid in `from` is kept as its bytes, a
// character `to` cannot hold becomes "?". Throws std::runtime_error when iconv does not know
// either.
std::string ConvertCharset(std::string_view text, const std::string& from, const std::string& to);

// Converts code-page bytes to the character set `charset` (an iconv name): invalid bytes
// become U+FFFD as in ToUtf8, and every character `charset` cannot hold becomes "?". Throws
// std::runtime_error when iconv does not know `charset`.
std::string ToCharset(std::string_view bytes, const std::string& charset);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points beyond
// U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace brindle

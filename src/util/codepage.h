// The code page of every stored text, and its conversion to and from UTF-8.
//
// The core keeps all texts as bytes in one 8-bit code page (GBK unless set otherwise); only
// the windows convert, through ToUtf8 and FromUtf8. In a double-byte code page a character
// is either one byte below 0x80 or a lead byte followed by one trail byte, so a byte
// position may fall in the middle of a character: TCharStarts tells them apart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brindle {

// The code page's name as iconv knows it ("GBK" by default). Not thread-safe: set it once
// at startup.
const std::string& CodePage();
void SetCodePage(std::string name);

// True when the current code page is a double-byte one (GBK, GB18030, Big5, ...).
bool IsDoubleByteCodePage();

// True when `byte` starts a two-byte character of the current code page (0x81..0xFE for
// GBK and its relatives); always false in a single-byte code page or UTF-8.
bool IsLeadByte(unsigned char byte);

// Answers "does byte position i start a character?" for one text, scanning from its start:
// a lead byte followed by another byte forms one character; a lead byte at the very end
// stands alone. Queries with growing positions cost one pass over the text in all; going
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
// characters or bytes were replaced.
std::string FromUtf8(std::string_view text, size_t* invalidCount = nullptr);

// Converts code-page bytes to the character set `charset` (an iconv name): invalid bytes
// become U+FFFD as in ToUtf8, and every character `charset` cannot hold becomes "?". Throws
// std::runtime_error when iconv does not know `charset`.
std::string ToCharset(std::string_view bytes, const std::string& charset);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points beyond
// U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace brindle

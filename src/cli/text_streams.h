// brindle-cli's standard output and standard error: the one place where its texts are
// written. Each stream converts code-page bytes to the locale's character set when
// ConvertsStream says so (a terminal with another character set, or --encoding locale) and
// writes bytes as they are otherwise, so scripts reading a pipe get the stored bytes. On a
// terminal, control bytes other than line ends are shown escaped (EscapeControlBytes), and on
// a UTF-8 terminal the C1 control characters a conversion can give as well (EscapeC1Controls).
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "util/terminal_text.h"

namespace brindle {
class TFrontEnd;
}

namespace brindle::cli {

class TTextStream {
 public:
  TTextStream(std::FILE* stream, TTextEncoding encoding, std::string localeCharset);

  // Writes `bytes` (code-page text) and flushes.
  void Write(std::string_view bytes);
  // A part of a text and the SGR parameters it is shown with ("" plain).
  struct TStyledPart {
    std::string_view Style;
    std::string_view Bytes;
  };
  // Writes the parts as Write writes text, each styled part between its escape sequence and
  // a reset, and flushes.
  void WriteStyled(const std::vector<TStyledPart>& parts);
  bool Terminal() const { return terminal_; }

 private:
  // `bytes` as this stream shows them (control bytes escaped on a terminal, converted).
  std::string Shown(std::string_view bytes) const;

  std::FILE* stream_;
  bool terminal_;
  bool utf8Terminal_;          // a terminal whose character set is UTF-8
  std::string targetCharset_;  // "" when bytes pass unchanged
};

// A listing of many lines for a stream, written in blocks of whole lines as it grows, so that
// it is never held whole. A code-page character never spans a line end, so the blocks convert
// as the whole would.
class TListingWriter {
 public:
  explicit TListingWriter(TTextStream& stream);

  // Adds the fields joined by tabs, and a line end.
  void Line(std::initializer_list<std::string_view> fields);
  // Writes the lines not yet written; call it once the listing is complete.
  void Finish();

 private:
  static constexpr size_t kBlockBytes = 64 * 1024;
  TTextStream& stream_;
  std::string block_;
};

// Sets the encoding of both streams and of text arguments for the rest of the run; Auto
// until called.
void SetTextEncoding(TTextEncoding encoding);

TTextStream& StandardOutput();
TTextStream& StandardError();

// Text the user gives (a title, query, group or user name, or post text read from standard
// input or a file) as code-page bytes, by the rule of TextInput (terminal_text.h). When the
// code page cannot hold some of its characters, `frontEnd` asks whether they are stored as
// "?" (AgreeToLoseCharacters); throws std::runtime_error, before anything is written, when
// the answer is No.
std::string UserText(std::string_view input, TFrontEnd& frontEnd);

}  // namespace brindle::cli

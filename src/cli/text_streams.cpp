/*
 * Writes the program's texts to its two standard streams and converts the texts it is given. Both
 * streams live in one lazily built object, together with the encoding and locale character set
 * that UserText reads as well, so input and output follow the same choice. Output passes through
 * Shown, which escapes control bytes for a terminal and then converts. SetTextEncoding replaces
 * the whole object and therefore belongs before any stream is held by reference.
 */
#include "cli/text_streams.h"

#include <unistd.h>

#include <exception>
#include <memory>
#include <stdexcept>

#include "util/codepage.h"
#include "util/kept_characters.h"

namespace brindle::cli {
namespace {

struct TTextStreams {
  explicit TTextStreams(TTextEncoding chosen)
      : encoding(chosen),
        localeCharset(LocaleCharset()),
        output(stdout, chosen, localeCharset),
        errors(stderr, chosen, localeCharset) {}

  TTextEncoding encoding;
  // Must stay declared before the streams: members are initialised in this order, and both streams
  // are built from it.
  std::string localeCharset;
  TTextStream output;
  TTextStream errors;
};

std::unique_ptr<TTextStreams>& Streams() {
  static std::unique_ptr<TTextStreams> streams =
      std::make_unique<TTextStreams>(TTextEncoding::Auto);
  return streams;
}

// Whether iconv converts from the code page to `charset`.
bool CanConvertTo(const std::string& charset) {
  try {
    // Converting an empty text is enough to find out, since an unknown character set makes
    // ToCharset throw.
    ToCharset({}, charset);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

TTextStream::TTextStream(std::FILE* stream, TTextEncoding encoding, std::string localeCharset)
    : stream_(stream),
      terminal_(::isatty(::fileno(stream)) == 1),
      utf8Terminal_(terminal_ && SameCharset(localeCharset, "UTF-8")) {
  // A character set that iconv does not know leaves the bytes as they are.
  if (ConvertsStream(encoding, terminal_, localeCharset) && CanConvertTo(localeCharset))
    targetCharset_ = std::move(localeCharset);
}

std::string TTextStream::Shown(std::string_view bytes) const {
  // A post or title may hold escape sequences; a terminal is shown them, never given them.
  std::string shown;
  if (terminal_) {
    // `bytes` now views `shown`, which is why `shown` is declared outside this block. Escaping
    // comes before the conversion, while the text is still in the code page.
    shown = EscapeControlBytes(bytes, true);
    bytes = shown;
  }
  std::string converted =
      targetCharset_.empty() ? std::string(bytes) : ToCharset(bytes, targetCharset_);
  // A UTF-8 terminal reads U+0080..U+009F as controls: a code page's character (or bytes
  // passed as they are) may come out as one.
  return utf8Terminal_ ? EscapeC1Controls(converted) : converted;
}

void TTextStream::Write(std::string_view bytes) {
  const std::string shown = Shown(bytes);
  std::fwrite(shown.data(), 1, shown.size(), stream_);
  std::fflush(stream_);
}

void TTextStream::WriteStyled(const std::vector<TStyledPart>& parts) {
  std::string out;
  for (const TStyledPart& part : parts) {
    if (part.Style.empty()) {
      out += Shown(part.Bytes);
      continue;
    }
    // The style sequences are added around Shown's result; passed through it, they would be
    // escaped on a terminal and appear as text.
    out += "\x1b[";
    out += part.Style;
    out += 'm';
    out += Shown(part.Bytes);
    out += "\x1b[0m";
  }
  std::fwrite(out.data(), 1, out.size(), stream_);
  std::fflush(stream_);
}

TListingWriter::TListingWriter(TTextStream& stream) : stream_(stream) {}

void TListingWriter::Line(std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (const std::string_view field : fields) {
    if (!first)
      block_ += '\t';
    block_ += field;
    first = false;
  }
  block_ += '\n';
  // Checked after the line end is added, so a block holds whole lines and may exceed kBlockBytes
  // by part of a line.
  if (block_.size() >= kBlockBytes) {
    stream_.Write(block_);
    block_.clear();
  }
}

void TListingWriter::Finish() {
  stream_.Write(block_);
  block_.clear();
}

void SetTextEncoding(TTextEncoding encoding) {
  // Destroys the old streams: a reference got earlier from StandardOutput() or StandardError() is
  // no longer valid.
  Streams() = std::make_unique<TTextStreams>(encoding);
}

TTextStream& StandardOutput() {
  return Streams()->output;
}

TTextStream& StandardError() {
  return Streams()->errors;
}

std::string UserText(std::string_view input, TFrontEnd& frontEnd) {
  TTextInput text = TextInput(input, Streams()->encoding, Streams()->localeCharset);
  // Asked before the bytes are handed back, so a caller never receives a text with losses the user
  // refused.
  if (!AgreeToLoseCharacters(frontEnd, text.NotKept)) {
    throw std::runtime_error("Nothing was stored: the code page " + CodePage() + " cannot hold " +
                             CodePointList(text.NotKept));
  }
  return std::move(text.Bytes);
}

}  // namespace brindle::cli

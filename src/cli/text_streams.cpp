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
    ToCharset({}, charset);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

TTextStream::TTextStream(std::FILE* stream, TTextEncoding encoding, std::string localeCharset)
    : stream_(stream), terminal_(::isatty(::fileno(stream)) == 1) {
  // A character set that iconv does not know leaves the bytes as they are.
  if (ConvertsStream(encoding, terminal_, localeCharset) && CanConvertTo(localeCharset))
    targetCharset_ = std::move(localeCharset);
}

void TTextStream::Write(std::string_view bytes) {
  // A post or title may hold escape sequences; a terminal is shown them, never given them.
  const std::string shown = terminal_ ? EscapeControlBytes(bytes, true) : std::string(bytes);
  const std::string text = targetCharset_.empty() ? shown : ToCharset(shown, targetCharset_);
  std::fwrite(text.data(), 1, text.size(), stream_);
  std::fflush(stream_);
}

void SetTextEncoding(TTextEncoding encoding) {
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
  if (!AgreeToLoseCharacters(frontEnd, text.NotKept)) {
    throw std::runtime_error("Nothing was stored: the code page " + CodePage() + " cannot hold " +
                             CodePointList(text.NotKept));
  }
  return std::move(text.Bytes);
}

}  // namespace brindle::cli

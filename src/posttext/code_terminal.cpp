#include "posttext/code_terminal.h"

#include <string>

#include "util/codepage.h"

namespace brindle {

namespace {

// The post as editor characters (one per code-page character, each line end one "\n") and
// the byte where each character starts, with the post's end after the last.
struct TCharacterText {
  std::u16string Text;
  std::vector<size_t> Starts;
};

TCharacterText CharactersOf(std::string_view post) {
  TCharacterText characters;
  size_t at = 0;
  while (at < post.size()) {
    characters.Starts.push_back(at);
    const char byte = post[at];
    if (byte == '\r' || byte == '\n') {
      characters.Text += u'\n';
      at += byte == '\r' && at + 1 < post.size() && post[at + 1] == '\n' ? size_t{2} : size_t{1};
      continue;
    }
    const size_t length = CharLength(post, at);
    const auto code = static_cast<unsigned char>(byte);
    // Only ASCII matters to the rules; any other character stands as one that is no letter.
    characters.Text += length == 1 && code < 0x80 ? static_cast<char16_t>(code) : u'\u00B7';
    at += length;
  }
  characters.Starts.push_back(post.size());
  return characters;
}

}  // namespace

std::vector<TCodeRun> CodeRunsOf(std::string_view post, const TCodeChoice& choice) {
  const TCharacterText characters = CharactersOf(post);
  const TCodeSetup setup = CodeSetupOf(characters.Text, choice);
  std::vector<TCodeRun> runs;
  size_t done = 0;  // bytes put into runs
  const auto add = [&](size_t end, TCodeElement element) {
    if (end > done)
      runs.push_back({post.substr(done, end - done), element});
    done = end;
  };
  for (const TTextCodeSpan& span : CodeSpansOf(characters.Text, setup)) {
    const auto start = static_cast<size_t>(span.Range.Start);
    add(characters.Starts[start], TCodeElement::Plain);
    add(characters.Starts[start + static_cast<size_t>(span.Range.Length)], span.Element);
  }
  add(post.size(), TCodeElement::Plain);
  return runs;
}

std::string_view AnsiStyleOf(TCodeElement element) {
  switch (element) {
    case TCodeElement::Keyword:
      return "1;34";
    case TCodeElement::Type:
      return "1;36";
    case TCodeElement::String:
      return "31";
    case TCodeElement::Comment:
      return "3;32";
    case TCodeElement::Number:
      return "35";
    case TCodeElement::Preprocessor:
      return "33";
    case TCodeElement::Function:
      return "34";
    case TCodeElement::Variable:
      return "33";
    case TCodeElement::Special:
      return "1;31";
    case TCodeElement::Label:
      return "1;35";
    case TCodeElement::Symbol:
    case TCodeElement::Plain:
      break;
  }
  return {};
}

}  // namespace brindle

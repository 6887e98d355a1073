// The post editor's text as the core's decisions see it.
//
// The decisions about a shown post (colours, links, attachment markers, indenting, find) work
// on the editor's characters, not on the post's bytes: one UTF-16 code unit per editor
// position, every line break a single "\n" (the post's CR LF, and a lone CR or LF, each
// become one). The windows make this text from the post's bytes through the text bridge,
// so a GBK character is one position and a byte the code page does not define is one too.
// Characters from 0x80 up are never word characters, never delimiters and never change case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brindle {

using TEditorText = std::u16string_view;

// A run of editor positions, from 0.
struct TTextRange {
  int Start = 0;
  int Length = 0;
  bool operator==(const TTextRange&) const = default;
};

// An ASCII letter or "_".
constexpr bool IsWordChar(char16_t c) {
  return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// What ends a link or a word under the pointer: a control character or blank, "*", "<", ">".
constexpr bool IsLinkDelimiter(char16_t c) {
  return c <= 32 || c == u'*' || c == u'<' || c == u'>';
}

constexpr char16_t LowerAscii16(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// The first occurrence of `what` in `text` that begins at or after `from`, ASCII letters
// compared without case; npos when there is none or `what` is empty.
size_t FindNoCase(TEditorText text, TEditorText what, size_t from);

// ASCII text as editor characters (for the fixed words the decisions look for).
std::u16string AsciiToEditorText(std::string_view ascii);

}  // namespace brindle

// Links in a shown post: what lies under the pointer, what a double-click opens.
//
// A word is a maximal run of characters that are not link delimiters (see editor_text.h).
// Inside a word a link is found by trying, in order and with letter case as written:
// "http://", "https://", "www.", "ftp://" (web links, from the prefix on), a local path (a
// word that begins with "/" but not "//", or a drive path: the character before the first
// ":\"), an attachment marker opening "[at:\"" (from there on), and last a word holding "@"
// (the whole word, a mail address). Nothing in a post is ever run as a command: links are
// handed to the front end to open.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "posttext/editor_text.h"

namespace brindle {

enum class TLinkKind { None, Web, LocalPath, Attachment, Mail };

// What lies at one position: a link and its characters, or (Kind None) the word or the
// single delimiter there.
struct TLinkAt {
  TTextRange Range{-1, 0};  // Start -1: the position lies outside the text
  TLinkKind Kind = TLinkKind::None;
  bool operator==(const TLinkAt&) const = default;
};

// The link or word at `pos`. Over the part of a word in front of its link (a label and a
// colon written directly before an address) the result is that part, without a link.
TLinkAt LinkAtPosition(TEditorText text, int pos);

// The characters of every web link (http, https, www, ftp), as the editor underlines them.
std::vector<TTextRange> WebLinkRanges(TEditorText text);

// What a double-click on a link opens.
struct TOpenTarget {
  std::string Target;     // empty: nothing is opened
  bool InBrowser = true;  // false: a file or folder opened with its associated program
  bool operator==(const TOpenTarget&) const = default;
};

// `link` is the link's text in code-page bytes; for an attachment its file's full path.
// A mail address with a dot after its "@" gets "mailto:" in front unless it has one. A
// local path or attachment opens with its program, or with `ctrl` its folder (up to and
// including the last separator); everything else goes to the web browser.
TOpenTarget OpenLinkTarget(TLinkKind kind, std::string_view link, bool ctrl);

// True for a link text that names a local file: a drive path ("?:\" at its start) or a
// path beginning with "/".
bool IsLocalPathLink(std::string_view link);

// The post name a link may name: its last "/"-separated part up to its first ".".
std::string LinkedPostName(std::string_view link);

}  // namespace brindle

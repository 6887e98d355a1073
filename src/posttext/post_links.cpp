/*
 * Finds links in editor text and decides what opening one means. LinkAtPosition looks at the one
 * word around a position and WebLinkRanges walks through all words, but both ask FindLinkInWord,
 * so the underlined characters are the same ones that count as a web link under the pointer.
 * OpenLinkTarget then works from the kind found and the link's text as bytes.
 */
#include "posttext/post_links.h"

#include "util/strtools.h"

namespace brindle {

namespace {

struct TLinkInWord {
  size_t Offset = 0;
  TLinkKind Kind = TLinkKind::None;
};

struct TPrefix {
  std::u16string_view Text;
  TLinkKind Kind;
};

constexpr TPrefix kPrefixes[] = {
    {u"http://", TLinkKind::Web},
    {u"https://", TLinkKind::Web},
    {u"www.", TLinkKind::Web},
    {u"ftp://", TLinkKind::Web},
};

// Where a local path begins in `word`, or npos.
size_t LocalPathOffset(TEditorText word) {
  if (word.size() >= 2 && word[0] == u'/' && word[1] != u'/')
    return 0;
  // Starting at 1 guarantees a character before the colon for `i - 1`. "file:C:\a" gives 5, the
  // place of the "C".
  for (size_t i = 1; i + 1 < word.size(); ++i) {
    if (word[i] == u':' && word[i + 1] == u'\\')
      return i - 1;
  }
  return TEditorText::npos;
}

TLinkInWord FindLinkInWord(TEditorText word) {
  for (const TPrefix& prefix : kPrefixes) {
    if (const size_t at = word.find(prefix.Text); at != TEditorText::npos)
      return {at, prefix.Kind};
  }
  if (const size_t at = LocalPathOffset(word); at != TEditorText::npos)
    return {at, TLinkKind::LocalPath};
  if (const size_t at = word.find(u"[at:\""); at != TEditorText::npos)
    return {at, TLinkKind::Attachment};
  if (word.find(u'@') != TEditorText::npos)
    return {0, TLinkKind::Mail};
  return {};
}

}  // namespace

TLinkAt LinkAtPosition(TEditorText text, int pos) {
  if (pos < 0 || static_cast<size_t>(pos) >= text.size())
    return {};
  const size_t at = static_cast<size_t>(pos);
  if (IsLinkDelimiter(text[at]))
    return {{pos, 1}, TLinkKind::None};
  size_t start = at;
  while (start > 0 && !IsLinkDelimiter(text[start - 1]))
    --start;
  size_t end = at;
  while (end < text.size() && !IsLinkDelimiter(text[end]))
    ++end;
  const TLinkInWord link = FindLinkInWord(text.substr(start, end - start));
  const size_t linkStart = start + link.Offset;
  const int linkLength = static_cast<int>(end - linkStart);
  if (at >= linkStart)
    return {{static_cast<int>(linkStart), linkLength}, link.Kind};
  return {{static_cast<int>(start), static_cast<int>(link.Offset)}, TLinkKind::None};
}

std::vector<TTextRange> WebLinkRanges(TEditorText text) {
  std::vector<TTextRange> ranges;
  size_t i = 0;
  while (i < text.size()) {
    if (IsLinkDelimiter(text[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < text.size() && !IsLinkDelimiter(text[i]))
      ++i;
    // A word yields at most one range, which runs to the word's end.
    const TLinkInWord link = FindLinkInWord(text.substr(start, i - start));
    if (link.Kind == TLinkKind::Web) {
      ranges.push_back(
          {static_cast<int>(start + link.Offset), static_cast<int>(i - start - link.Offset)});
    }
  }
  return ranges;
}

bool IsLocalPathLink(std::string_view link) {
  return (!link.empty() && link[0] == '/') || WildMatch("?:\\*", link);
}

TOpenTarget OpenLinkTarget(TLinkKind kind, std::string_view link, bool ctrl) {
  if (kind == TLinkKind::None || link.empty())
    return {};
  if (kind == TLinkKind::LocalPath || kind == TLinkKind::Attachment) {
    std::string target(link);
    if (ctrl) {
      const size_t separator = target.find_last_of(target[0] == '/' ? "/" : "\\");
      // "C:\docs\a.txt" becomes "C:\docs\". Without a separator npos + 1 wraps to 0, and the empty
      // target opens nothing.
      target.resize(separator + 1);
    }
    return {target, false};
  }
  // An address without a dot after the "@" fails the pattern and goes on unchanged.
  if (kind == TLinkKind::Mail && WildMatch("*@*.*", link) &&
      !EqualNoCase(link.substr(0, 7), "mailto:")) {
    return {"mailto:" + std::string(link), true};
  }
  return {std::string(link), true};
}

std::string LinkedPostName(std::string_view link) {
  return CopyBefore(GetFieldRev(link, 1, '/'), '.');
}

}  // namespace brindle

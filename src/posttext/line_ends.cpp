/*
 * Maps between line ends and their bytes, and tallies a text's line ends to find its prevailing
 * one.
 */
#include "posttext/line_ends.h"

#include <array>

namespace brindle {

std::string_view LineEndBytes(TLineEnd end) {
  switch (end) {
    case TLineEnd::Lf:
      return "\n";
    case TLineEnd::Cr:
      return "\r";
    case TLineEnd::CrLf:
      break;
  }
  return "\r\n";
}

bool LineEndAt(std::string_view text, TLineEnd& end) {
  if (text.empty())
    return false;
  if (text[0] == '\n') {
    end = TLineEnd::Lf;
    return true;
  }
  if (text[0] != '\r')
    return false;
  end = text.size() > 1 && text[1] == '\n' ? TLineEnd::CrLf : TLineEnd::Cr;
  return true;
}

TLineEnd CommonLineEnd(std::string_view text) {
  std::array<size_t, 3> counts{};
  for (size_t i = 0; i < text.size(); ++i) {
    TLineEnd end{};
    if (!LineEndAt(text.substr(i), end))
      continue;
    ++counts[static_cast<size_t>(end)];
    // A CR LF takes one extra step, so its LF is not counted again: "a\r\nb" gives one CrLf and no
    // Lf.
    i += LineEndBytes(end).size() - 1;
  }
  TLineEnd common = TLineEnd::CrLf;
  for (const TLineEnd end : {TLineEnd::Lf, TLineEnd::Cr}) {
    // The comparison is strict, so equal counts keep the earlier choice.
    if (counts[static_cast<size_t>(end)] > counts[static_cast<size_t>(common)])
      common = end;
  }
  return common;
}

}  // namespace brindle

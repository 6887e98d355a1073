/*
 * Takes index entries apart and puts them together. The readers cut views out of the caller's text
 * and their string versions copy those views, while the builder joins a name and a title into one
 * trimmed line that the readers can split again. IsListableName relies on both directions: it
 * builds an entry and checks that the same name is read back.
 */
#include "catalogue/topic_entry.h"

#include <algorithm>

#include "util/codepage.h"
#include "util/files.h"
#include "util/post_files.h"
#include "util/strtools.h"

namespace brindle {

std::string_view TopicPostNameView(std::string_view entry) {
  const std::string_view trimmed = TrimView(entry);
  // Without a blank, find gives npos and substr keeps the whole entry.
  return TrimView(trimmed.substr(0, trimmed.find(' ')));
}

std::string TopicPostName(std::string_view entry) {
  return std::string(TopicPostNameView(entry));
}

std::string_view TopicTitleView(std::string_view entry) {
  const std::string_view trimmed = TrimView(entry);
  const size_t colon = trimmed.find(':');
  if (colon == std::string_view::npos)
    return trimmed;
  // Only the first colon divides: "C_000002 : a: b" has the title "a: b".
  return TrimView(trimmed.substr(colon + 1));
}

std::string TopicTitle(std::string_view entry) {
  return std::string(TopicTitleView(entry));
}

std::string MakeTopicEntry(std::string_view name, std::string_view title) {
  // Index.txt is read back trimmed: an entry kept with trailing blanks (an empty title)
  // would differ from the same entry after the next start.
  return Trim(PlainLine(std::string(name).append(" : ").append(title)));
}

std::string PlainTitle(std::string_view title) {
  return Trim(PlainLine(title));
}

std::string ExpandOldPostName(std::string_view name) {
  if (name.size() > 4)
    return std::string(name);
  return "tip_" + ZeroPad(name, 4);
}

std::string PostNameOf(std::string_view path) {
  // ExtractFileName takes "\" as a separator too, but not the second byte of a double-byte
  // character.
  return CopyBefore(ExtractFileName(path), '.');
}

bool SamePostName(std::string_view a, std::string_view b) {
  return EqualNoCase(a, b);
}

std::string FirstLineTitle(std::string_view text, size_t maxBytes) {
  // A text of line breaks alone gives npos; min makes that the text's size, so substr yields an
  // empty line instead of throwing.
  const size_t from = std::min(text.find_first_not_of("\r\n"), text.size());
  const std::string_view line = text.substr(from, text.find_first_of("\r\n", from) - from);
  const std::string_view trimmed = TrimView(line);
  size_t end = 0;
  while (end < trimmed.size()) {
    const size_t next = end + CharLength(trimmed, end);
    // With maxBytes 5 and two-byte characters the cut falls at 4, never inside a character.
    if (next > maxBytes)
      break;
    end = next;
  }
  return Trim(trimmed.substr(0, end));
}

bool IsListableName(std::string_view name) {
  return IsPostFileName(name) && name.find_first_of(" :") == std::string_view::npos &&
         TrimView(name) == name && TopicPostNameView(MakeTopicEntry(name, "")) == name;
}

}  // namespace brindle

#include "catalogue/topic_entry.h"

#include "util/files.h"
#include "util/strtools.h"

namespace brindle {

std::string_view TopicPostNameView(std::string_view entry) {
  const std::string_view trimmed = TrimView(entry);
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
  return TrimView(trimmed.substr(colon + 1));
}

std::string TopicTitle(std::string_view entry) {
  return std::string(TopicTitleView(entry));
}

std::string MakeTopicEntry(std::string_view name, std::string_view title) {
  // Index.txt is read back trimmed: an entry kept with trailing blanks (an empty title)
  // would differ from the same entry after the next start.
  return Trim(ListLine(std::string(name).append(" : ").append(title)));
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

}  // namespace brindle

#include "posttext/post_parts.h"

#include <algorithm>

#include "util/codepage.h"

namespace brindle {

size_t PartEnd(std::string_view bytes, size_t from, size_t partBytes) {
  if (bytes.size() - from <= partBytes)
    return bytes.size();
  // The line end that ends at least partBytes on: its last byte lies at from + partBytes - 1
  // or later. CR and LF are single bytes in every code page the posts are written in.
  const size_t searchFrom = from + partBytes - 1;
  const size_t searchEnd = std::min(bytes.size(), from + 2 * partBytes);
  const std::string_view window = bytes.substr(searchFrom, searchEnd - searchFrom);
  const size_t found = window.find_first_of("\r\n");
  if (found != std::string_view::npos) {
    const size_t at = searchFrom + found;
    const bool crLf = bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n';
    return at + (crLf ? 2 : 1);
  }
  // A line too long for a part: cut between two characters, read from the part's start.
  size_t at = from;
  while (at < from + partBytes)
    at += CharLength(bytes, at);
  return std::min(at, bytes.size());
}

size_t LineEndCount(std::string_view bytes) {
  size_t count = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
      ++count;
  }
  return count;
}

TPostParts::TPostParts(std::string bytes, size_t partBytes) : bytes_(std::move(bytes)) {
  // Made now, before an editor holds a part, the room costs no second copy later.
  bytes_.reserve(bytes_.size() + kEditRoomBytes);
  size_t from = 0;
  do {
    from = PartEnd(bytes_, from, partBytes);
    ends_.push_back(from);
  } while (from < bytes_.size());
  replacements_.resize(ends_.size());
}

std::string_view TPostParts::ReadPart(size_t index) const {
  const size_t start = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(bytes_).substr(start, ends_[index] - start);
}

std::string_view TPostParts::Part(size_t index) const {
  const std::optional<std::string>& replacement = replacements_[index];
  return replacement ? std::string_view(*replacement) : ReadPart(index);
}

void TPostParts::Replace(size_t index, std::string bytes) {
  if (bytes == ReadPart(index))
    replacements_[index].reset();
  else
    replacements_[index] = std::move(bytes);
}

size_t TPostParts::LinesBefore(size_t index) const {
  size_t lines = 0;
  for (size_t i = 0; i < index; ++i)
    lines += LineEndCount(Part(i));
  return lines;
}

std::string TPostParts::Joined() const {
  size_t size = 0;
  for (size_t i = 0; i < Count(); ++i)
    size += Part(i).size();
  std::string joined;
  joined.reserve(size);
  for (size_t i = 0; i < Count(); ++i)
    joined += Part(i);
  return joined;
}

std::string TPostParts::TakeJoined() {
  // From the last part back: the parts before an edited one stay where they are.
  for (size_t i = Count(); i-- > 0;) {
    if (!replacements_[i])
      continue;
    const size_t start = i == 0 ? 0 : ends_[i - 1];
    const size_t readLength = ends_[i] - start;
    const std::string& replacement = *replacements_[i];
    bytes_.replace(start, readLength, replacement);
    for (size_t j = i; j < Count(); ++j)
      ends_[j] = ends_[j] - readLength + replacement.size();
    replacements_[i].reset();
  }
  return std::move(bytes_);
}

void TPostParts::GiveBack(std::string joined) {
  bytes_ = std::move(joined);
}

}  // namespace brindle

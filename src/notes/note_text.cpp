#include "notes/note_text.h"

#include <algorithm>
#include <optional>

#include "util/codepage.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// The text of the line that starts at `at` (without its CR LF) and the start of the next.
std::string_view LineAt(std::string_view text, size_t at, size_t& next) {
  const size_t end = text.find("\r\n", at);
  if (end == std::string_view::npos) {
    next = text.size();
    return text.substr(at);
  }
  next = end + 2;
  return text.substr(at, end - at);
}

bool IsBlank(std::string_view line) {
  return std::all_of(line.begin(), line.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\x0c'; });
}

// The text of an ATX heading ("#" to "######", a blank, the text, optional closing "#"s);
// false when `line` is no heading.
bool HeadingText(std::string_view line, std::string& heading) {
  size_t at = 0;
  while (at < line.size() && at < 3 && line[at] == ' ')
    ++at;
  size_t marks = 0;
  while (at + marks < line.size() && line[at + marks] == '#')
    ++marks;
  if (marks == 0 || marks > 6)
    return false;
  at += marks;
  if (at < line.size() && line[at] != ' ' && line[at] != '\t')
    return false;
  std::string text = Trim(line.substr(at));
  // Closing marks: a run of "#" after a blank (or making up the whole text).
  size_t end = text.size();
  while (end > 0 && text[end - 1] == '#')
    --end;
  if (end < text.size() && (end == 0 || text[end - 1] == ' ' || text[end - 1] == '\t'))
    text = Trim(text.substr(0, end));
  heading = std::move(text);
  return true;
}

std::string WithoutExtension(std::string_view fileName) {
  const size_t dot = fileName.rfind('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? fileName
                                                               : fileName.substr(0, dot));
}

}  // namespace

bool IsNoteFileName(std::string_view fileName) {
  if (fileName.empty() || fileName.front() == '.')
    return false;
  const size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos)
    return true;
  const std::string extension = LowerAscii(std::string(fileName.substr(dot)));
  return extension == ".txt" || extension == ".md" || extension == ".markdown";
}

bool LooksLikeText(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 8192);
  size_t controls = 0;
  for (const char c : head) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\x0c' && byte != 26 &&
        byte != 27)
      ++controls;
  }
  // A stray NUL or escape (a title pasted from a terminal) does not make a text binary.
  return controls <= 2 || controls * 100 <= head.size();
}

namespace {

// Whether every line end of `text` is CR LF already.
bool AllCrLf(std::string_view text) {
  for (size_t at = text.find_first_of("\r\n"); at != std::string_view::npos;
       at = text.find_first_of("\r\n", at + 2)) {
    if (text[at] != '\r' || at + 1 >= text.size() || text[at + 1] != '\n')
      return false;
  }
  return true;
}

}  // namespace

std::string WithCrLf(std::string_view text) {
  if (AllCrLf(text))
    return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\r') {
      out += "\r\n";
      if (at + 1 < text.size() && text[at + 1] == '\n')
        ++at;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string CleanNoteTitle(std::string_view title, size_t maxBytes) {
  std::string clean = Trim(PlainLine(title));
  size_t keep = 0;
  while (keep < clean.size()) {
    const size_t length = CharLength(clean, keep);
    if (keep + length > maxBytes)
      break;
    keep += length;
  }
  clean.resize(keep);
  return Trim(clean);
}

TNoteParts SplitNote(std::string_view text, std::string_view fileName, size_t maxTitleBytes) {
  TNoteParts parts{{}, std::string(text)};
  std::optional<std::string> firstLine;  // the first line that is not blank, trimmed
  std::optional<std::string> heading;    // the first heading outside fenced blocks
  bool fenced = false;
  for (size_t at = 0, next = 0; at < text.size() && !heading; at = next) {
    const std::string_view line = LineAt(text, at, next);
    const std::string trimmed = Trim(line);
    if (trimmed.starts_with("```") || trimmed.starts_with("~~~"))
      fenced = !fenced;
    std::string found;
    if (!fenced && HeadingText(line, found))
      heading = std::move(found);
    if (firstLine || IsBlank(line))
      continue;
    firstLine = trimmed;
    if (!heading)
      continue;
    // The heading opens the note: it is the title, not the text.
    size_t after = next;
    if (after < text.size() && IsBlank(LineAt(text, after, next)))
      after = next;
    parts.Text = std::string(text.substr(after));
  }
  if (heading)
    parts.Title = CleanNoteTitle(*heading, maxTitleBytes);
  else if (firstLine)
    parts.Title = CleanNoteTitle(*firstLine, maxTitleBytes);
  if (parts.Title.empty())
    parts.Title = CleanNoteTitle(WithoutExtension(fileName), maxTitleBytes);
  return parts;
}

}  // namespace brindle

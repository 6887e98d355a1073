/*
 * Keeps an ini file in memory as its lines, so that lines nobody changes survive a save. The
 * constructor parses the text into a preamble and a list of sections, and an index of lower-case
 * names leads to the first section of each name. Reads and writes then search that section's lines
 * for the key each time. The index holds positions in the section list, so a change to the order
 * of sections must renew it. Changes stay in memory until Save rebuilds the whole text.
 */
#include "util/inifile.h"

#include <utility>

#include "util/files.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// The name of a section line ("[name]", up to the last "]" so that any name written comes
// back), or false when the line is none.
bool SectionName(std::string_view line, std::string_view& name) {
  line = TrimView(line);
  if (line.empty() || line.front() != '[')
    return false;
  line.remove_prefix(1);
  // Without a "]" rfind gives npos and the whole rest of the line is the name; "[a]b]" gives
  // "a]b".
  name = TrimView(line.substr(0, line.rfind(']')));
  return true;
}

// The key of a key=value line, or false for comments and lines without "=".
bool KeyName(std::string_view line, std::string_view& key) {
  const size_t equals = line.find('=');
  // The "=" test comes first: a line holding one cannot trim to nothing, so front() is valid.
  if (equals == std::string_view::npos || TrimView(line).front() == ';')
    return false;
  key = TrimView(line.substr(0, equals));
  return true;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  Parse(ReadFileStr(fileName_));
  // A missing file does not count as unreadable, so Save may create it; the text read cannot tell
  // the two apart, as both give "".
  unreadable_ = PathExists(fileName_) && GetFileSize64(fileName_) < 0;
}

void TIniFile::Parse(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    start = end + 1;

    std::string_view name;
    if (SectionName(line, name)) {
      AddSection(std::string(line));
    } else if (sections_.empty()) {
      preamble_.emplace_back(line);
    } else {
      sections_.back().lines.emplace_back(line);
    }
  }
}

void TIniFile::AddSection(std::string header) {
  std::string_view nameView;
  SectionName(header, nameView);
  std::string name(nameView);
  // Done before the push_back, while size() is still the new section's position; try_emplace
  // leaves an earlier section of the same name in the index.
  index_.try_emplace(LowerAscii(name), sections_.size());
  sections_.push_back(TSection{std::move(header), std::move(name), {}});
}

const TIniFile::TSection* TIniFile::FindSection(std::string_view name) const {
  const auto found = index_.find(LowerAscii(TrimView(name)));
  return found == index_.end() ? nullptr : &sections_[found->second];
}

long TIniFile::FindKey(const TSection& section, std::string_view key) {
  const std::string wanted = LowerAscii(TrimView(key));
  for (size_t i = 0; i < section.lines.size(); ++i) {
    std::string_view name;
    if (KeyName(section.lines[i], name) && name.size() == wanted.size() &&
        LowerAscii(name) == wanted)
      return static_cast<long>(i);
  }
  return -1;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
  const TSection* found = FindSection(section);
  const long line = found == nullptr ? -1 : FindKey(*found, key);
  if (line < 0)
    return std::string(defaultValue);
  const std::string& text = found->lines[static_cast<size_t>(line)];
  // FindKey accepts only lines with "=", so this find succeeds; "k = a=b" yields "a=b".
  return std::string(TrimView(std::string_view(text).substr(text.find('=') + 1)));
}

bool TIniFile::SectionExists(std::string_view section) const {
  return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  const TSection* found = FindSection(section);
  return found != nullptr && FindKey(*found, key) >= 0;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (size_t i = 0; i < sections_.size(); ++i) {
    // A repeated name is indexed under its first position only, so later occurrences are left out.
    if (index_.at(LowerAscii(sections_[i].name)) == i)
      names.push_back(sections_[i].name);
  }
  return names;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string sectionName = ListLine(TrimView(section));
  const std::string keyName = ListLine(TrimView(key));
  const std::string line = keyName + "=" + ListLine(value);
  modified_ = true;
  if (FindSection(sectionName) == nullptr)
    AddSection("[" + sectionName + "]");
  auto& target = sections_[index_.at(LowerAscii(sectionName))];
  const long existing = FindKey(target, keyName);
  if (existing >= 0) {
    target.lines[static_cast<size_t>(existing)] = line;
    return;
  }
  // After the last entry, so blank lines and comments before the next section stay there.
  size_t at = target.lines.size();
  // With the lines "a=1", "", "" the walk goes from 3 to 1, and the new key lands directly below
  // "a=1".
  while (at > 0 && TrimView(target.lines[at - 1]).empty())
    --at;
  target.lines.insert(target.lines.begin() + static_cast<long>(at), line);
}

void TIniFile::EraseSection(std::string_view section) {
  const auto found = index_.find(LowerAscii(TrimView(section)));
  if (found == index_.end())
    return;
  sections_.erase(sections_.begin() + static_cast<long>(found->second));
  // Sections behind the erased one have moved down by one position. Rebuilding also brings a later
  // section of the same name into view.
  index_.clear();
  for (size_t i = 0; i < sections_.size(); ++i)
    index_.try_emplace(LowerAscii(sections_[i].name), i);
  modified_ = true;
}

void TIniFile::Clear() {
  // unreadable_ is left as it was, so Save still refuses to replace a file that could not be read.
  preamble_.clear();
  sections_.clear();
  index_.clear();
  modified_ = true;
}

void TIniFile::Save() {
  if (!modified_)
    return;
  // Writing what little was set would throw away everything the file holds.
  if (unreadable_)
    throw EFileError("Writing file error!", fileName_);
  std::string text;
  auto add = [&text](const std::string& line) {
    text += line;
    text += "\r\n";
  };
  for (const std::string& line : preamble_)
    add(line);
  for (const TSection& section : sections_) {
    add(section.header);
    for (const std::string& line : section.lines)
      add(line);
  }
  WriteFileStr(text, fileName_);
  // Reached only when the write did not throw; after a failure the changes stay pending and Save
  // can be repeated.
  modified_ = false;
}

}  // namespace brindle

/*
 * Turns deletion records into lines of text and back, and rewrites the records file from those
 * lines. A line starts with the kind and goes on with tab-separated key=value fields; RecordLine
 * writes it and RecordOfLine reads it through SetField, so the two have to agree on the keys and
 * their order. Replace and RemoveIf work on the raw lines from FileLines and parse them just to
 * choose which to drop, which is how lines they cannot read survive a rewrite. Each change is a
 * read followed by a write of the whole file, so the caller's lock has to cover both.
 */
#include "catalogue/deleted_records.h"

#include <optional>
#include <string_view>
#include <utility>

#include "util/files.h"
#include "util/frontend.h"
#include "util/strtools.h"

namespace brindle {
namespace {

constexpr const char* kRecordsFileName = ".brindle-deleted";
// The first line of the file; a file that does not begin with it holds no record.
constexpr std::string_view kHeading = "brindle deleted 1";

// A value on one field of a line: every byte below 32, DEL and "%" as %XX.
std::string Escaped(std::string_view value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string result;
  for (const char c : value) {
    // Where char is signed, bytes from 128 up would be negative: they would pass for control
    // bytes, and the shift below would give a negative index.
    const auto byte = static_cast<unsigned char>(c);
    // A tab separates fields and a line break ends a record, so neither may stand in a value; "%"
    // is escaped because it starts an escape. Tab (9) becomes "%09", "%" (37) becomes "%25".
    if (byte < 32 || byte == 127 || c == '%') {
      result += '%';
      result += kHex[byte >> 4];
      result += kHex[byte & 15];
    } else {
      result += c;
    }
  }
  return result;
}

// Knows just the capital digits that Escaped writes; "a" to "f" give -1, which makes Unescaped
// refuse the value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Unescaped(std::string_view value) {
  std::string result;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      result += value[i];
      continue;
    }
    // Both digits must lie inside the value, so "%4" at the end is refused. In "a%09b" the "%" is
    // at 1, the byte is 0 * 16 + 9, and the loop goes on at 4 with "b".
    if (i + 2 >= value.size() || HexDigit(value[i + 1]) < 0 || HexDigit(value[i + 2]) < 0)
      return std::nullopt;
    result += static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
    i += 2;
  }
  return result;
}

// The group's keys as the groups file names them, in its order.
std::vector<std::pair<const char*, std::string TUserCategory::*>> GroupKeys() {
  // RecordLine and SetField both walk this list, so a key added here is written and read back
  // alike.
  return {{"Folder", &TUserCategory::Folder},        {"BasePage", &TUserCategory::BasePage},
          {"BaseLink", &TUserCategory::BaseLink},    {"BasePath", &TUserCategory::BasePath},
          {"Category", &TUserCategory::Category},    {"Packed", &TUserCategory::Packed},
          {"PackedFile", &TUserCategory::PackedFile}};
}

std::string RecordLine(const TDeletedRecord& record) {
  const bool post = record.Kind == TDeletedRecord::TKind::Post;
  std::string line = post ? "post" : "group";
  const auto field = [&line](std::string_view key, std::string_view value) {
    line.append("\t").append(key).append("=").append(Escaped(value));
  };
  field("time", std::to_string(record.Time));
  field("group", record.Group.Name);
  field("folder", record.Folder);
  if (post) {
    field("name", record.Name);
    field("title", record.Title);
  } else {
    for (const auto& [key, member] : GroupKeys())
      field(key, record.Group.*member);
  }
  // "entry" has to come before its "from" and "date": SetField opens a new trash entry on it and
  // puts the other two into the last one opened.
  for (const TTrashEntry& entry : record.Entries) {
    field("entry", entry.Name);
    field("from", entry.OriginalPath);
    field("date", entry.DeletionDate);
  }
  return line;
}

// Sets the field `key` of `record`; false for a value out of place.
bool SetField(TDeletedRecord& record, const std::string& key, std::string value) {
  if (key == "time") {
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
      return false;
    record.Time = StrToInt64Def(value, 0);
  } else if (key == "group") {
    record.Group.Name = std::move(value);
  } else if (key == "folder") {
    record.Folder = std::move(value);
  } else if (key == "name") {
    record.Name = std::move(value);
  } else if (key == "title") {
    record.Title = std::move(value);
  } else if (key == "entry") {
    record.Entries.push_back({std::move(value), {}, {}});
  } else if (key == "from" || key == "date") {
    if (record.Entries.empty())
      return false;
    (key == "from" ? record.Entries.back().OriginalPath : record.Entries.back().DeletionDate) =
        std::move(value);
  } else {
    // An unknown key matches nothing and still counts as good, so a line with additional fields
    // loads. The keys differ from one another, so `value` is moved from at most once.
    for (const auto& [groupKey, member] : GroupKeys()) {
      if (key == groupKey)
        record.Group.*member = std::move(value);
    }
  }
  return true;
}

std::optional<TDeletedRecord> RecordOfLine(std::string_view line) {
  TDeletedRecord record;
  size_t at = line.find('\t');
  const std::string_view kind = line.substr(0, at);
  if (kind == "post")
    record.Kind = TDeletedRecord::TKind::Post;
  else if (kind == "group")
    record.Kind = TDeletedRecord::TKind::Group;
  else
    return std::nullopt;
  // `at` stands on the tab before the next field. A line with no tab skips the loop and is refused
  // below for its empty folder.
  while (at != std::string_view::npos) {
    const size_t end = line.find('\t', at + 1);
    const std::string_view field = line.substr(at + 1, end == line.npos ? line.npos : end - at - 1);
    at = end;
    // The first "=" ends the key, so values need no escape for theirs: "title=a=b" gives the key
    // "title" and the value "a=b".
    const size_t equals = field.find('=');
    if (equals == std::string_view::npos)
      return std::nullopt;
    std::optional<std::string> value = Unescaped(field.substr(equals + 1));
    if (!value || !SetField(record, std::string(field.substr(0, equals)), std::move(*value)))
      return std::nullopt;
  }
  const bool named = record.Kind == TDeletedRecord::TKind::Group || !record.Name.empty();
  if (record.Folder.empty() || !record.Folder.ends_with('/') || !named)
    return std::nullopt;
  return record;
}

// The lines of the records file after its heading; a line a kill cut short (no line break
// after it) is none.
std::vector<std::string> FileLines() {
  const std::string text = ReadFileStr(TDeletedRecords::FilePath());
  std::vector<std::string> lines;
  std::string_view rest = text;
  const size_t headingEnd = rest.find('\n');
  if (headingEnd == std::string_view::npos || rest.substr(0, headingEnd) != kHeading)
    return lines;
  rest.remove_prefix(headingEnd + 1);
  for (size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
    // The lines are copied because views would point into `text`, which ends with this function.
    // Blank lines are dropped and so vanish with the next write.
    if (end > 0)
      lines.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return lines;
}

void WriteLines(const std::vector<std::string>& lines) {
  std::string text(kHeading);
  text += '\n';
  for (const std::string& line : lines)
    text.append(line).append("\n");
  WriteFileStr(text, TDeletedRecords::FilePath());
}

}  // namespace

bool SameDeletion(const TDeletedRecord& a, const TDeletedRecord& b) {
  if (a.Kind != b.Kind || a.Time != b.Time || a.Entries != b.Entries)
    return false;
  // Two empty posts deleted within the same second agree in kind, time and their empty entry
  // lists; the folder and name tell them apart.
  return !a.Entries.empty() || (a.Folder == b.Folder && a.Name == b.Name);
}

bool InTrash(TFrontEnd& frontEnd, const TDeletedRecord& record) {
  // Without this test the loop would find nothing missing and answer true for a post that has no
  // file to bring back.
  if (record.Entries.empty())
    return false;
  for (const TTrashEntry& entry : record.Entries) {
    const std::optional<TTrashEntry> now = frontEnd.TrashEntry(entry.Name);
    if (!now || *now != entry)
      return false;
  }
  return true;
}

std::string TDeletedRecords::FilePath() {
  return ProgramPath(kRecordsFileName);
}

std::vector<TDeletedRecord> TDeletedRecords::Read() {
  std::vector<TDeletedRecord> records;
  for (const std::string& line : FileLines()) {
    if (std::optional<TDeletedRecord> record = RecordOfLine(line))
      records.push_back(std::move(*record));
  }
  return records;
}

void TDeletedRecords::Add(const TWriteLock&, const TDeletedRecord& record) {
  std::vector<std::string> lines = FileLines();
  lines.push_back(RecordLine(record));
  WriteLines(lines);
}

// Lets a record grow while a group's parts go to the trash. For a parked group, the first call
// finds no record of `before` and appends one with the index file's entry; the second drops that
// one and appends a record with both entries.
void TDeletedRecords::Replace(const TWriteLock&, const TDeletedRecord& before,
                              const TDeletedRecord& after) {
  std::vector<std::string> lines = FileLines();
  std::erase_if(lines, [&before](const std::string& line) {
    const std::optional<TDeletedRecord> record = RecordOfLine(line);
    return record && SameDeletion(*record, before);
  });
  lines.push_back(RecordLine(after));
  WriteLines(lines);
}

void TDeletedRecords::RemoveIf(const TWriteLock&,
                               const std::function<bool(const TDeletedRecord&)>& drop) {
  std::vector<std::string> lines = FileLines();
  const size_t before = lines.size();
  std::erase_if(lines, [&drop](const std::string& line) {
    // `drop` sees parsed records; a line that cannot be parsed is kept without asking it.
    const std::optional<TDeletedRecord> record = RecordOfLine(line);
    return record && drop(*record);
  });
  if (lines.size() != before)
    WriteLines(lines);
}

}  // namespace brindle

#include "catalogue/change_journal.h"

#include <unistd.h>

#include <stdexcept>

#include "util/files.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// The first line of every journal; a file that does not begin with it is not one.
constexpr std::string_view kHeading = "brindle post journal 1";

// The text before the first `separator` of `rest`, which loses it and the separator; all of
// `rest` when it holds none.
std::string NextField(std::string_view& rest, char separator) {
  const size_t end = rest.find(separator);
  const std::string field(rest.substr(0, end));
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return field;
}

std::string StampText(const TFileStamp& stamp) {
  if (!stamp.Exists)
    return "none";
  return std::to_string(stamp.Device) + " " + std::to_string(stamp.Inode) + " " +
         std::to_string(stamp.Size) + " " + std::to_string(stamp.MtimeNs) + " " +
         std::to_string(stamp.CtimeNs);
}

std::optional<TFileStamp> StampOfText(const std::string& text) {
  if (text == "none")
    return TFileStamp{};
  std::string_view rest = text;
  TFileStamp stamp;
  stamp.Exists = true;
  for (int64_t* field :
       {&stamp.Device, &stamp.Inode, &stamp.Size, &stamp.MtimeNs, &stamp.CtimeNs}) {
    const std::string number = NextField(rest, ' ');
    if (number.empty() || number.find_first_not_of("-0123456789") != std::string::npos)
      return std::nullopt;
    *field = StrToInt64Def(number, 0);
  }
  return rest.empty() ? std::optional<TFileStamp>(stamp) : std::nullopt;
}

// A value written on one line of the journal: none of the values may break it.
const std::string& OneLine(const std::string& value) {
  if (value.find_first_of("\r\n") != std::string::npos)
    throw std::invalid_argument("A journal value holds a line break");
  return value;
}

const char* KindWord(TPostChange::TKind kind) {
  switch (kind) {
    case TPostChange::TKind::Add:
      return "add";
    case TPostChange::TKind::Edit:
      return "edit";
    case TPostChange::TKind::Delete:
      return "delete";
  }
  return "";
}

std::optional<TPostChange::TKind> KindOfWord(const std::string& word) {
  for (const auto kind :
       {TPostChange::TKind::Add, TPostChange::TKind::Edit, TPostChange::TKind::Delete}) {
    if (word == KindWord(kind))
      return kind;
  }
  return std::nullopt;
}

// The journal's text: the heading, the folder, the index file, the appended-to stamp when
// there is one, then one line a post: its kind, the stamp of its file before, its name and,
// last, since it may hold any byte but a line break, its entry. Fields are parted by tabs.
std::string JournalText(const TJournalledChange& change) {
  std::string text(kHeading);
  text += "\nfolder\t" + OneLine(change.Folder) + "\nindex\t" + OneLine(change.IndexFile);
  if (change.AppendedTo)
    text += "\nappended\t" + StampText(*change.AppendedTo);
  for (const TPostChange& post : change.Posts) {
    if (post.Name.find('\t') != std::string::npos)
      throw std::invalid_argument("A journalled post name holds a tab");
    text += std::string("\n") + KindWord(post.Kind) + "\t" + StampText(post.FileBefore) + "\t" +
            OneLine(post.Name) + "\t" + OneLine(post.Entry);
  }
  return text + "\n";
}

std::optional<TJournalledChange> ChangeOfText(std::string_view text) {
  // A journal is written whole (renamed into place): one that does not end its last line
  // was not written by a writer of this form.
  if (!text.ends_with('\n') || NextField(text, '\n') != kHeading)
    return std::nullopt;
  TJournalledChange change;
  while (!text.empty()) {
    const std::string line = NextField(text, '\n');
    std::string_view rest = line;
    const std::string key = NextField(rest, '\t');
    if (key == "folder") {
      change.Folder = rest;
    } else if (key == "index") {
      change.IndexFile = rest;
    } else if (key == "appended") {
      change.AppendedTo = StampOfText(std::string(rest));
      if (!change.AppendedTo)
        return std::nullopt;
    } else if (const auto kind = KindOfWord(key)) {
      TPostChange post;
      post.Kind = *kind;
      const auto before = StampOfText(NextField(rest, '\t'));
      post.Name = NextField(rest, '\t');
      post.Entry = rest;
      if (!before || post.Name.empty())
        return std::nullopt;
      post.FileBefore = *before;
      change.Posts.push_back(std::move(post));
    } else {
      return std::nullopt;
    }
  }
  if (change.Folder.empty() || change.IndexFile.empty())
    return std::nullopt;
  return change;
}

}  // namespace

void TChangeJournal::Begin(const TJournalledChange& change) const {
  WriteFileStr(JournalText(change), path_);
}

std::optional<TJournalledChange> TChangeJournal::Pending() const {
  if (!PathExists(path_))
    return std::nullopt;
  return ChangeOfText(ReadFileStr(path_));
}

void TChangeJournal::End() const {
  ::unlink(path_.c_str());
}

}  // namespace brindle

// The post store's part that brings posts back: a deleted post restored from the trash, and
// post files that lie unlisted in a group folder listed again.
#include "catalogue/post_store.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "catalogue/post_operations.h"
#include "catalogue/topic_entry.h"
#include "index/folder_journal.h"
#include "util/files.h"
#include "util/frontend.h"
#include "util/post_files.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// The most of a post's text read for the first line that titles it.
constexpr size_t kFirstLineBytes = 4096;

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Post names as SamePostName compares them (ASCII letter case aside), hashed and compared in
// place: a set of a large list's names costs no copy of each.
struct TNoCaseHash {
  size_t operator()(std::string_view name) const {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a over the letters upper-cased
    for (const char c : name) {
      hash ^= static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
      hash *= 1099511628211ull;
    }
    return static_cast<size_t>(hash);
  }
};
struct TNoCaseEqual {
  bool operator()(std::string_view a, std::string_view b) const { return SamePostName(a, b); }
};
using TNoCaseNames = std::unordered_set<std::string_view, TNoCaseHash, TNoCaseEqual>;

}  // namespace

std::optional<std::string> TPostStore::RestorePost(const TWriteLock& lock,
                                                   const TDeletedRecord& record) {
  const std::string& folder = record.Folder;
  if (record.Kind != TDeletedRecord::TKind::Post || !FolderExists(folder) ||
      !IsListableName(record.Name) || (!record.Entries.empty() && !InTrash(frontEnd_, record))) {
    return std::nullopt;
  }
  TTopicEntries own;
  const TTopicEntries* entries = &own;
  if (TTopicList* list = CurrentListOf(folder)) {
    list->CatchUp();
    entries = &list->Entries();
  } else {
    own.ReadFile(IndexFileOf(folder));
    ConvertOldIndex(own);
    own.Sort();
  }
  std::string name = record.Name;
  if (FindPostEntry(*entries, name) >= 0 || PathExists(PostPath(folder, name)))
    name = TTopicList::NextPostNameIn(*entries, folder);
  const std::string path = PostPath(folder, name);
  const std::string entry = MakeTopicEntry(name, record.Title);
  BeginChange(
      {folder, IndexFileOf(folder), std::nullopt, {{TPostChange::TKind::Add, name, entry, {}}}});
  if (!record.Entries.empty() && !frontEnd_.RestoreFromTrash(record.Entries.front().Name, path)) {
    Journal().End();
    return std::nullopt;
  }
  TellChanged(folder, {name});
  // Should the list not be written now, the journal stays: the next writer lists the post.
  ChangeEntries(lock, folder, {{name, entry}});
  Journal().End();
  RemoveRecordQuietly(lock, record);
  return name;
}

void TPostStore::RemoveRecordQuietly(const TWriteLock& lock, const TDeletedRecord& record) {
  try {
    TDeletedRecords::RemoveIf(
        lock, [&record](const TDeletedRecord& r) { return SameDeletion(r, record); });
  } catch (const std::exception&) {
    // Its entries are no longer in the trash as recorded: SettleRecords drops it later.
  }
}

std::vector<std::string> TPostStore::UnlistedNames(const std::string& folder,
                                                   const TTopicEntries& entries) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(WithoutTrailingSlash(folder).c_str());
  if (dir == nullptr)
    return names;
  // The listed names as SamePostName compares them (letter case aside), looked up once per
  // file: a search of the list for each file would cost a large group's every start. Made
  // at the first post file: a folder that holds none (its posts elsewhere) needs none.
  TNoCaseNames listed;
  bool listedMade = false;
  while (const dirent* item = ::readdir(dir)) {
    const std::string_view name = PostNameOfFile(item->d_name);
    if (name.empty() || !IsListableName(name))
      continue;
    if (!listedMade) {
      listed.reserve(static_cast<size_t>(entries.Count()));
      for (const std::string_view entry : entries)
        listed.insert(TopicPostNameView(entry));
      listedMade = true;
    }
    if (listed.contains(name))
      continue;
    const bool regular = item->d_type == DT_REG ||
                         (item->d_type == DT_UNKNOWN && IsRegularFile(folder + item->d_name));
    if (regular)
      names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

TPostStore::TFolderLook TPostStore::LookOf(const std::string& folder) const {
  return {folder, FileStampOf(WithoutTrailingSlash(folder)), FileStampOf(IndexFileOf(folder))};
}

std::vector<std::string> TPostStore::UnlistedIn(const std::string& folder) {
  if (TTopicList* list = CurrentListOf(folder)) {
    list->CatchUp();
    return UnlistedNames(folder, list->Entries());
  }
  TTopicEntries entries;
  entries.ReadFile(IndexFileOf(folder));
  ConvertOldIndex(entries);
  return UnlistedNames(folder, entries);
}

namespace {

// How long a folder must have stayed unchanged before its look is kept: longer than the
// clock tick of any file system's stamps.
constexpr int64_t kSettledNs = 2'000'000'000;
// How many folders' looks the file keeps (the newest).
constexpr size_t kKeptLooks = 64;

// The fields of a stamp in a kept look, each after a tab.
std::string StampText(const TFileStamp& stamp) {
  std::string text;
  for (const int64_t value : {int64_t{stamp.Exists}, stamp.Device, stamp.Inode, stamp.Size,
                              stamp.MtimeNs, stamp.CtimeNs}) {
    text += '\t';
    text += std::to_string(value);
  }
  return text;
}

// The line of a kept look; "" for a folder whose name would not stay one field of one line.
std::string LookLine(const std::string& folder, const TFileStamp& folderStamp,
                     const TFileStamp& indexStamp) {
  if (folder.find_first_of("\t\r\n") != std::string::npos)
    return {};
  return folder + StampText(folderStamp) + StampText(indexStamp);
}

// A kept look's line: the folder and stamps of LookLine, then whether the folder had settled
// ("1", else "0") and the change journal's clock taken before the folder was read ("" when
// none answered). A look of a folder changed just now is kept only with a clock.
struct TKeptLook {
  std::string Stamps;  // as LookLine gives them
  bool Settled = false;
  std::string Clock;
};

std::string KeptLine(const TKeptLook& look) {
  return look.Stamps + (look.Settled ? "\t1\t" : "\t0\t") + look.Clock;
}

// The kept look of `line`; nullopt for a line of another form.
std::optional<TKeptLook> ParsedKeptLook(const std::string& line) {
  const size_t clockTab = line.rfind('\t');
  if (clockTab == std::string::npos || clockTab < 2 || line[clockTab - 2] != '\t')
    return std::nullopt;
  const char settled = line[clockTab - 1];
  if (settled != '0' && settled != '1')
    return std::nullopt;
  return TKeptLook{line.substr(0, clockTab - 2), settled == '1', line.substr(clockTab + 1)};
}

// The fields of the folder's stamp in a line of LookLine: the folder, then six stamp fields.
std::string_view FolderIdentityOf(std::string_view stamps) {
  size_t at = 0;
  for (int field = 0; field < 4 && at != std::string_view::npos; ++field)
    at = stamps.find('\t', at + 1);  // the folder, Exists, Device, Inode
  return at == std::string_view::npos ? std::string_view() : stamps.substr(0, at);
}

std::vector<std::string> KeptLines(const std::string& file) {
  std::vector<std::string> lines;
  const TFileRead read = ReadFileChecked(file);
  std::string_view rest = read.Bytes;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    if (end == std::string_view::npos)
      break;  // a line cut short: not a look
    lines.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

bool TPostStore::KnownListed(const TFolderLook& look) {
  if (listedLooksFile_.empty())
    return false;
  const std::string line = LookLine(look.Folder, look.FolderStamp, look.IndexStamp);
  if (line.empty() || !look.FolderStamp.Exists)
    return false;
  const std::string prefix = look.Folder + '\t';
  for (const std::string& keptLine : KeptLines(listedLooksFile_)) {
    const std::optional<TKeptLook> kept = ParsedKeptLook(keptLine);
    if (!kept || !kept->Stamps.starts_with(prefix))
      continue;
    if (kept->Stamps == line && kept->Settled) {
      Listed(look, kept->Clock);
      return true;
    }
    // The folder changed since (Watchman's own cookie files change it at every question): the
    // journal tells whether a post file was among the changes. Another folder in its place,
    // or a list changed since, is read again.
    const bool sameFolderAndList = FolderIdentityOf(kept->Stamps) == FolderIdentityOf(line) &&
                                   kept->Stamps.ends_with(StampText(look.IndexStamp));
    std::optional<std::string> clock;
    if (sameFolderAndList)
      clock = ClockWithoutPostChanges(look.Folder, kept->Clock);
    if (clock)
      Listed(look, *clock);
    return clock.has_value();
  }
  return false;
}

std::optional<std::string> TPostStore::ClockWithoutPostChanges(const std::string& folder,
                                                               const std::string& clock) const {
  if (!journal_ || clock.empty())
    return std::nullopt;
  const std::optional<TJournalChanges> changes = journal_->ChangedSince(folder, clock);
  const bool noPost = changes && std::none_of(changes->Files.begin(), changes->Files.end(),
                                              [](const std::string& file) {
                                                return !PostNameOfFile(file).empty();
                                              });
  if (!noPost || changes->Clock.find_first_of("\t\r\n") != std::string::npos)
    return std::nullopt;
  return changes->Clock;
}

bool TPostStore::StillListed(const TFolderLook& look) {
  if (look == lastLook_)
    return true;
  const bool sameFolderAndList = look.Folder == lastLook_.Folder &&
                                 look.FolderStamp.Device == lastLook_.FolderStamp.Device &&
                                 look.FolderStamp.Inode == lastLook_.FolderStamp.Inode &&
                                 look.IndexStamp == lastLook_.IndexStamp;
  if (!sameFolderAndList || !look.FolderStamp.Exists)
    return false;
  std::optional<std::string> clock = ClockWithoutPostChanges(look.Folder, lastClock_);
  if (clock)
    Listed(look, std::move(*clock));
  return clock.has_value();
}

std::string TPostStore::JournalClock(const std::string& folder) const {
  if (!journal_ || listedLooksFile_.empty())
    return {};
  const std::optional<std::string> clock = journal_->Clock(folder);
  return clock && clock->find_first_of("\t\r\n") == std::string::npos ? *clock : std::string();
}

void TPostStore::KeepListed(const TFolderLook& look, const std::string& clock) const {
  const std::string line = LookLine(look.Folder, look.FolderStamp, look.IndexStamp);
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const bool settled = look.FolderStamp.MtimeNs <= now - kSettledNs;
  if (listedLooksFile_.empty() || line.empty() || !look.FolderStamp.Exists ||
      (!settled && clock.empty()))
    return;
  try {
    std::string kept = KeptLine({line, settled, clock}) + '\n';
    size_t count = 1;
    const std::string prefix = look.Folder + '\t';
    std::vector<std::string> lines = KeptLines(listedLooksFile_);
    for (auto it = lines.rbegin(); it != lines.rend() && count < kKeptLooks; ++it) {
      if (!it->starts_with(prefix)) {
        kept.insert(0, *it + '\n');
        ++count;
      }
    }
    MakeDirPath(ExtractFilePath(listedLooksFile_));
    WriteFileStr(kept, listedLooksFile_);
  } catch (const std::exception&) {
    // Not kept: the next run reads the folder.
  }
}

bool TPostStore::HasUnlistedPosts(const std::string& folder) {
  if (folder.empty())
    return false;
  // Looked at before the folder is read: a file that comes meanwhile changes the look.
  const TFolderLook look = LookOf(folder);
  if (StillListed(look) || KnownListed(look))
    return false;
  const std::string clock = JournalClock(folder);
  const bool found = !UnlistedIn(folder).empty();
  if (!found) {
    Listed(look, clock);
    KeepListed(look, clock);
  }
  return found;
}

std::vector<std::string> TPostStore::ListUnlistedPosts(const TWriteLock& lock,
                                                       const std::string& folder) {
  if (folder.empty() || !FolderExists(folder))
    return {};
  const TFolderLook look = LookOf(folder);
  if (StillListed(look) || KnownListed(look))
    return {};
  const std::string clock = JournalClock(folder);
  const std::vector<std::string> names = UnlistedIn(folder);
  if (names.empty()) {
    Listed(look, clock);
    KeepListed(look, clock);
  } else {
    const std::vector<TDeletedRecord> records = TDeletedRecords::Read();
    std::vector<TEntryChange> changes;
    for (const std::string& name : names) {
      std::optional<std::string> title;
      // The newest record of a post of that name in this folder gives its title.
      for (const TDeletedRecord& record : records) {
        if (record.Kind == TDeletedRecord::TKind::Post && record.Folder == folder &&
            SamePostName(record.Name, name))
          title = record.Title;
      }
      if (!title) {
        title = FirstLineTitle(ReadPostFile(PostPath(folder, name), kFirstLineBytes).Text,
                               kMaxTitleBytes);
      }
      changes.push_back({name, MakeTopicEntry(name, *title)});
    }
    // The list written here changes the look: the next look reads the folder once more.
    ChangeEntries(lock, folder, changes);
    TellChanged(folder, names);
  }
  return names;
}

bool TPostStore::RecordsToSettle() const {
  if (!PathExists(TDeletedRecords::FilePath()))
    return false;
  for (const TDeletedRecord& record : TDeletedRecords::Read()) {
    if (!InTrash(frontEnd_, record))
      return true;
  }
  return false;
}

void TPostStore::SettleRecords(const TWriteLock& lock,
                               const std::vector<std::string>& groupFolders) {
  if (!PathExists(TDeletedRecords::FilePath()))
    return;
  try {
    std::vector<TDeletedRecord> gone;
    for (TDeletedRecord& record : TDeletedRecords::Read()) {
      if (!InTrash(frontEnd_, record))
        gone.push_back(std::move(record));
    }
    if (gone.empty())
      return;
    for (const TDeletedRecord& record : gone) {
      // A delete killed before its file moved leaves the entry's info alone in the trash.
      for (const TTrashEntry& entry : record.Entries)
        frontEnd_.ForgetUnmovedTrashEntry(entry);
      // Only into a group's folder, and only a name its list gives back: the records file
      // may hold anything.
      const bool ofAGroup =
          std::find(groupFolders.begin(), groupFolders.end(), record.Folder) != groupFolders.end();
      const std::string path = PostPath(record.Folder, record.Name);
      if (record.Kind != TDeletedRecord::TKind::Post || !ofAGroup || !IsListableName(record.Name) ||
          !IsRegularFile(path) || ListedTitle(record.Folder, record.Name)) {
        continue;
      }
      // Put back by another program: listed again with the title it had.
      ChangeEntries(lock, record.Folder,
                    {{record.Name, MakeTopicEntry(record.Name, record.Title)}});
      TellChanged(record.Folder, {record.Name});
    }
    TDeletedRecords::RemoveIf(lock, [&gone](const TDeletedRecord& record) {
      return std::any_of(gone.begin(), gone.end(),
                         [&record](const TDeletedRecord& g) { return SameDeletion(g, record); });
    });
  } catch (const std::exception&) {
    // Left for the next writer.
  }
}

}  // namespace brindle

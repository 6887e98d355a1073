#include "index/search_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

#include "index/post_reader.h"
#include "index/post_stamps.h"
#include "index/query.h"
#include "index/trigram_text.h"
#include "library/biglib.h"
#include "util/file_stamp.h"
#include "util/files.h"
#include "util/md5.h"
#include "util/post_files.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// A batch of posts is committed once it holds TIndexWork::BatchPosts posts or this many bytes.
constexpr size_t kBatchBytes = 32 * 1024 * 1024;
// A search indexes at most this many changed posts itself (or this share of the group,
// whichever is more); a more stale index waits for a build.
constexpr int64_t kRefreshPosts = 2000;
// Garbage beyond the number of live posts (and this many) makes the next update rebuild.
constexpr int64_t kGarbageSlack = 1000;

// The key of a parked group's post name: the library compares names trimmed, ASCII case
// ignored.
std::string LibraryKey(std::string_view name) {
  return LowerAscii(Trim(name));
}

std::string StampText(const std::string& path) {
  const std::optional<TPostStamp> stamp = ReadFileStamp(path);
  if (!stamp)
    return "-";
  return std::to_string(stamp->Size) + " " + std::to_string(stamp->MtimeNs) + " " +
         std::to_string(stamp->CtimeNs) + " " + std::to_string(stamp->Inode);
}

// Whether `name` is a post the index of a folder holds: a plain file name that is not the
// topic list.
bool IndexedPostName(const std::string& name) {
  return IsPostFileName(name) && !EqualNoCase(name, "Index");
}

// The stamps of `folder` (ReadFolderStamps, with `indirect`), taken on a thread of their own
// when one can be had, else when asked for.
std::future<std::optional<TNamedStamps>> TakenAside(const std::string& folder,
                                                    std::vector<std::string>* indirect) {
  try {
    return std::async(std::launch::async, ReadFolderStamps, folder, indirect);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, ReadFolderStamps, folder, indirect);
  }
}

std::string SourceKey(const TIndexSource& source) {
  return source.Parked ? "library:" + source.LibDataPath : "folder:" + source.Folder;
}

}  // namespace

struct TGroupSearchIndex::TFolderDiff {
  TNamedStamps changed;  // new or changed, by name
  std::vector<std::string> removed;
  size_t unsettled = 0;  // of `changed`: indexed too soon after a change to be trusted
  // The journal's mark (TJournalMark) to record with these changes (empty: the mark is
  // dropped); nullopt: the mark is left as it is.
  std::optional<std::string> journalMark;
  size_t Size() const { return changed.size() + removed.size(); }
};

namespace {

// Where the index stands in a change journal's history: the folder (device and inode), the
// journal's clock when every stamp was last compared (or a later one it answered for), and
// the posts whose files are reached through a link, which are read again each time, as the
// journal sees a change of the link but not of what it leads to. Kept in the meta "journal".
struct TJournalMark {
  std::string Folder;
  std::string Clock;
  std::vector<std::string> Indirect;

  // At most this many posts reached through links are read again at every search.
  static constexpr size_t kMaxIndirect = 64;

  // The text kept; empty when the mark cannot be kept (too many links, a name or a clock
  // with a line break).
  std::string Text() const {
    if (Indirect.size() > kMaxIndirect || Folder.empty() || Clock.find('\n') != std::string::npos)
      return {};
    std::string text = Folder + "\n" + Clock + "\n";
    for (const std::string& name : Indirect) {
      if (name.find('\n') != std::string::npos)
        return {};
      text += name + "\n";
    }
    return text;
  }

  static std::optional<TJournalMark> Parse(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(text.substr(at, end - at));
    if (lines.size() < 2 || lines[0].empty() || lines[1].empty())
      return std::nullopt;
    TJournalMark mark{lines[0], lines[1], {lines.begin() + 2, lines.end()}};
    return mark;
  }
};

// The identity of the folder `folder` (device and inode): a folder put in its place is
// another's history. Empty when it cannot be read.
std::string FolderIdentity(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return {};
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

}  // namespace

std::string GroupCacheFilePath(const std::string& folder, const TIndexSource& source,
                               std::string_view extension) {
  const std::string sourceKey = SourceKey(source);
  std::string base = ExtractFileName(WithoutTrailingSlash(sourceKey));
  for (char& c : base) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-';
    if (!plain)
      c = '_';
  }
  if (base.size() > 40)
    base.resize(40);
  return folder + base + "-" + Md5Hex(sourceKey).substr(0, 16) + std::string(extension);
}

std::string DefaultIndexFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && *cache == '/')
    return WithTrailingSlash(cache) + "brindle/";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/')
    return WithTrailingSlash(home) + ".cache/brindle/";
  return {};
}

bool TCandidates::MayMatch(const std::string& postName) const {
  if (parked_) {
    // A name with the library's separator is looked up by rules the index does not copy.
    if (postName.find('*') != std::string::npos)
      return true;
    return names_.contains(LibraryKey(postName));
  }
  // Anything but an indexed post is read as before.
  return !IndexedPostName(postName) || names_.contains(postName);
}

TGroupSearchIndex::TGroupSearchIndex(const std::string& indexFolder, TIndexSource source)
    : source_(std::move(source)),
      folder_(WithTrailingSlash(indexFolder)),
      path_(GroupCacheFilePath(folder_, source_, ".trigrams")) {}

TGroupSearchIndex::~TGroupSearchIndex() = default;

bool TGroupSearchIndex::Exists() const {
  return ::access(path_.c_str(), F_OK) == 0;
}

std::unique_ptr<TIndexStore> TGroupSearchIndex::OpenForReading() const {
  auto store = std::make_unique<TIndexStore>(path_);
  const std::string key = store->Meta("source");
  if (key.empty())
    throw EIndexError("search index " + path_ + ": not built yet", false);
  if (key != SourceKey(source_))
    throw EIndexError("search index " + path_ + ": built for " + key, true);
  return store;
}

std::optional<TIndexWriter> TGroupSearchIndex::BecomeBuilder() {
  if (!MakeDirPath(folder_))
    throw EIndexError("search index " + path_ + ": cannot create the folder " + folder_, false);
  return TIndexWriter::Lock(path_, SourceKey(source_));
}

bool TGroupSearchIndex::Ready() {
  if (!Exists())
    return false;
  try {
    const std::unique_ptr<TIndexStore> store = OpenForReading();
    return store->Meta("complete") == "1" &&
           (!source_.Parked || store->Meta("library") == LibraryStamp());
  } catch (const EIndexError&) {
    return false;
  }
}

bool TGroupSearchIndex::Update(const TIndexWork& work) {
  std::optional<TIndexWriter> writer = BecomeBuilder();
  while (!writer) {
    if (!work.WaitForOtherBuilder || !work.WaitForOtherBuilder())
      throw EIndexBusy("The search index " + path_ + " is being built by another program.");
    if (work.Stopping && work.Stopping())
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    writer = BecomeBuilder();
  }
  for (int attempt = 0;; ++attempt) {
    try {
      return source_.Parked ? UpdateLibrary(*writer, work) : UpdateFolder(*writer, work);
    } catch (const EIndexError& error) {
      fresh_ = false;
      if (!error.Unusable() || attempt > 0)
        throw;
      writer->DropFile();
    }
  }
}

TGroupSearchIndex::TFolderDiff TGroupSearchIndex::FolderDiff(TIndexStore& store, bool withJournal) {
  TFolderDiff diff;
  // The journal's clock comes before every stat: a change after it is the journal's to tell.
  TJournalMark mark;
  if (withJournal && journal_) {
    mark.Folder = FolderIdentity(source_.Folder);
    if (!mark.Folder.empty())
      mark.Clock = journal_->Clock(source_.Folder).value_or("");
  }
  // The folder's stamps are taken on other threads while this one reads the index's.
  std::future<std::optional<TNamedStamps>> folderStamps =
      TakenAside(source_.Folder, mark.Clock.empty() ? nullptr : &mark.Indirect);
  const TNamedStamps indexed = store.Stamps();
  auto folder = folderStamps.get();
  const bool read = folder.has_value();
  if (!read)
    folder.emplace();  // an unreadable folder has no posts to read
  if (withJournal && journal_) {
    // Only a folder read whole is a point of its history: one that cannot be read may become
    // readable with no change of its files.
    std::string text = read && !mark.Clock.empty() && FolderIdentity(source_.Folder) == mark.Folder
                           ? mark.Text()
                           : std::string();
    if (text != store.Meta("journal"))
      diff.journalMark = std::move(text);
  }
  // Both lists are sorted by name: one merge finds what is new, changed and gone.
  auto post = folder->begin();
  auto known = indexed.begin();
  while (post != folder->end() || known != indexed.end()) {
    if (known == indexed.end() || (post != folder->end() && post->first < known->first)) {
      diff.changed.push_back(std::move(*post++));
    } else if (post == folder->end() || known->first < post->first) {
      diff.removed.push_back((known++)->first);
    } else {
      if (!(post->second == known->second)) {
        TPostStamp settled = known->second;
        settled.MtimeNs = post->second.MtimeNs;
        diff.unsettled += known->second.MtimeNs == -1 && settled == post->second;
        diff.changed.push_back(std::move(*post));
      }
      ++post;
      ++known;
    }
  }
  return diff;
}

bool TGroupSearchIndex::Apply(TIndexWriter& writer, const TFolderDiff& diff,
                              const TIndexWork& work) {
  const int64_t total = static_cast<int64_t>(diff.Size());
  if (total == 0 && !diff.journalMark) {
    if (work.Progress)
      work.Progress(0, 0);
    return true;  // nothing written: the file keeps its generation
  }
  TIndexStore& store = writer.Store();
  int64_t done = 0;
  writer.Begin();
  for (const std::string& name : diff.removed)
    store.RemovePost(name);
  done += static_cast<int64_t>(diff.removed.size());
  TPostReader reader;
  int batchPosts = 0;
  size_t batchBytes = 0;
  for (const auto& [name, stamp] : diff.changed) {
    // The stamp was taken before the read: a change after it shows at the next comparison.
    const std::string_view text = reader.Read(PostFilePath(source_.Folder, name));
    store.PutPost(name, SettledStamp(stamp), IndexedText(text));
    ++done;
    ++batchPosts;
    batchBytes += text.size();
    if (batchPosts >= work.BatchPosts || batchBytes >= kBatchBytes) {
      writer.Commit();
      if (work.Progress)
        work.Progress(done, total);
      if (work.Stopping && work.Stopping())
        return false;
      writer.Begin();
      batchPosts = 0;
      batchBytes = 0;
    }
  }
  // The journal's mark goes with the last of the changes it covers.
  if (diff.journalMark)
    store.SetMeta("journal", *diff.journalMark);
  writer.Commit();
  if (work.Progress)
    work.Progress(done, total);
  return true;
}

std::optional<TGroupSearchIndex::TFolderDiff> TGroupSearchIndex::JournalDiff(TIndexStore& store) {
  if (!journal_)
    return std::nullopt;
  std::optional<TJournalMark> mark = TJournalMark::Parse(store.Meta("journal"));
  if (!mark || mark->Folder != FolderIdentity(source_.Folder))
    return std::nullopt;
  const std::optional<TJournalChanges> changes =
      journal_->ChangedSince(source_.Folder, mark->Clock);
  if (!changes)
    return std::nullopt;
  std::set<std::string> names(mark->Indirect.begin(), mark->Indirect.end());
  for (const std::string& file : changes->Files) {
    const std::string name(PostNameOfFile(file));
    if (name.empty() || !IndexedPostName(name))
      continue;
    names.insert(name);
    // Whether it is reached through a link now.
    struct stat st {};
    const bool indirect =
        ::lstat(PostFilePath(source_.Folder, name).c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    const auto known = std::find(mark->Indirect.begin(), mark->Indirect.end(), name);
    if (indirect && known == mark->Indirect.end())
      mark->Indirect.push_back(name);
    else if (!indirect && known != mark->Indirect.end())
      mark->Indirect.erase(known);
  }
  TFolderDiff diff;
  for (const std::string& name : names) {
    if (const auto stamp = ReadFileStamp(PostFilePath(source_.Folder, name)))
      diff.changed.emplace_back(name, *stamp);
    else
      diff.removed.push_back(name);
  }
  // Nothing reported: the mark kept answers as well, and the file keeps its generation.
  if (!changes->Files.empty()) {
    mark->Clock = changes->Clock;
    diff.journalMark = mark->Text();  // empty: the next search compares every stamp
  }
  return diff;
}

void TGroupSearchIndex::MarkFresh(TIndexStore& store) {
  fresh_ = true;
  freshGeneration_ = store.Generation();
}

bool TGroupSearchIndex::UpdateFolder(TIndexWriter& writer, const TIndexWork& work) {
  TIndexStore& store = writer.Store();
  if (store.Garbage() > store.PostCount() + kGarbageSlack) {
    writer.Begin();
    store.Clear();
    store.SetMeta("complete", "0");
    writer.Commit();
  }
  dirty_.clear();
  if (!Apply(writer, FolderDiff(store, true), work)) {
    fresh_ = false;
    return false;
  }
  if (store.Meta("complete") != "1") {
    writer.Begin();
    store.SetMeta("complete", "1");
    writer.Commit();
  }
  MarkFresh(store);
  return true;
}

std::string TGroupSearchIndex::LibraryStamp() const {
  return StampText(source_.LibIndexPath) + "|" + StampText(source_.LibDataPath);
}

bool TGroupSearchIndex::UpdateLibrary(TIndexWriter& writer, const TIndexWork& work) {
  TIndexStore& store = writer.Store();
  const std::string stamp = LibraryStamp();
  if (store.Meta("library") != stamp) {
    writer.Begin();
    store.Clear();
    store.SetMeta("library", stamp);
    store.SetMeta("complete", "0");
    writer.Commit();
  }
  if (store.Meta("complete") == "1") {
    MarkFresh(store);
    return true;
  }

  TBigLib library;
  library.IndexFileName = source_.LibIndexPath;
  library.DataFileName = source_.LibDataPath;
  library.Open();
  // Posts indexed by an earlier, interrupted run are kept.
  std::unordered_set<std::string> indexed;
  for (auto& [name, unused] : store.Stamps())
    indexed.insert(std::move(name));
  const int64_t total = library.Count();
  int batchPosts = 0;
  size_t batchBytes = 0;
  writer.Begin();
  for (int i = 0; i < library.Count(); ++i) {
    const std::string key = LibraryKey(CopyBefore(library.Index.Get(i), library.Separator));
    if (indexed.contains(key))
      continue;
    std::string text;
    try {
      text = library.ReadByIndex(i);
    } catch (const std::exception&) {
      // A record that does not decode is left out; the search then reads it and reports it.
      store.SetMeta("unreadable", store.Meta("unreadable") + key + "\n");
      continue;
    }
    store.PutPost(key, TPostStamp{}, IndexedText(text));
    ++batchPosts;
    batchBytes += text.size();
    if (batchPosts >= work.BatchPosts || batchBytes >= kBatchBytes) {
      writer.Commit();
      if (work.Progress)
        work.Progress(i + 1, total);
      if (work.Stopping && work.Stopping())
        return false;
      writer.Begin();
      batchPosts = 0;
      batchBytes = 0;
    }
  }
  store.SetMeta("complete", "1");
  writer.Commit();
  if (work.Progress)
    work.Progress(total, total);
  MarkFresh(store);
  return true;
}

bool TGroupSearchIndex::Refresh(TIndexWriter& writer, int entryCount) {
  TIndexStore& store = writer.Store();
  if (store.Meta("complete") != "1")
    return false;
  if (source_.Parked)
    return store.Meta("library") == LibraryStamp();
  const int64_t limit = std::max<int64_t>(kRefreshPosts, entryCount / 20);
  if (watched_ && fresh_) {
    // Too many to read in passing, or a file that another program wrote or replaced since:
    // the index waits for a full comparison.
    if (static_cast<int64_t>(dirty_.size()) > limit || store.Generation() != freshGeneration_) {
      FolderChanged();
      return false;
    }
    TFolderDiff diff;
    for (const std::string& name : dirty_) {
      if (const auto stamp = ReadFileStamp(PostFilePath(source_.Folder, name)))
        diff.changed.emplace_back(name, *stamp);
      else
        diff.removed.push_back(name);
    }
    Apply(writer, diff, {});
    dirty_.clear();
    MarkFresh(store);
    return true;
  }
  dirty_.clear();
  if (!source_.Parked) {
    if (const std::optional<TFolderDiff> told = JournalDiff(store)) {
      if (static_cast<int64_t>(told->Size()) > limit)
        return false;
      Apply(writer, *told, {});
      MarkFresh(store);
      return true;
    }
  }
  const TFolderDiff diff = FolderDiff(store, true);
  if (static_cast<int64_t>(diff.Size()) > limit)
    return false;
  Apply(writer, diff, {});
  MarkFresh(store);
  return true;
}

std::optional<TCandidates> TGroupSearchIndex::Candidates(const TQuery& query, int entryCount) {
  const std::string trigrams = RequiredTrigramsQuery(query.RequiredWords());
  if (trigrams.empty() || !Exists())
    return std::nullopt;
  std::optional<TIndexWriter> writer;
  try {
    // Refreshing would wait for another builder's writes.
    writer = BecomeBuilder();
    if (!writer)
      return std::nullopt;
    TIndexStore& store = writer->Store();
    // A query that the index would not narrow is left to the scan before any refresh.
    const auto narrows = [entryCount](size_t count) {
      return count <= static_cast<size_t>(entryCount) / 2;
    };
    // Counted no further than the decision needs: a common word stops at half the group.
    const int64_t half = entryCount / 2;
    if (store.CandidateCount(trigrams, half + 1) > half || !Refresh(*writer, entryCount))
      return std::nullopt;
    std::vector<std::string> names = store.Candidates(trigrams);
    if (!narrows(names.size()))
      return std::nullopt;
    std::unordered_set<std::string> set(std::make_move_iterator(names.begin()),
                                        std::make_move_iterator(names.end()));
    if (source_.Parked) {
      const std::string unreadable = store.Meta("unreadable");
      for (size_t at = 0, end; (end = unreadable.find('\n', at)) != std::string::npos; at = end + 1)
        set.insert(unreadable.substr(at, end - at));
    }
    return TCandidates(std::move(set), source_.Parked);
  } catch (const EIndexError& error) {
    fresh_ = false;
    if (error.Unusable() && writer)
      writer->DropFile();
    return std::nullopt;
  }
}

void TGroupSearchIndex::SetWatched(bool watched) {
  // Changes made before a watch began were not reported.
  if (watched != watched_)
    FolderChanged();
  watched_ = watched;
}

void TGroupSearchIndex::PostChanged(const std::string& name) {
  if ((fresh_ || checking_) && IndexedPostName(name))
    dirty_.insert(name);
}

void TGroupSearchIndex::FolderChanged() {
  fresh_ = false;
  checking_ = false;
  dirty_.clear();
}

void TGroupSearchIndex::CheckStarting() {
  fresh_ = false;
  checking_ = watched_;
  dirty_.clear();
}

void TGroupSearchIndex::CheckEnded(bool upToDate, const std::string& generation) {
  fresh_ = upToDate && checking_ && watched_;
  freshGeneration_ = generation;
  checking_ = false;
  if (!fresh_)
    dirty_.clear();
}

void TGroupSearchIndex::PostsWritten(const std::vector<std::string>& names) {
  if (source_.Parked || names.empty() || !Exists())
    return;
  std::optional<TIndexWriter> writer;
  try {
    writer = BecomeBuilder();
    if (!writer) {
      FolderChanged();  // the next search compares every stamp instead
      return;
    }
    TIndexStore& store = writer->Store();
    if (store.Meta("complete") != "1")
      return;
    TFolderDiff diff;
    for (const std::string& name : names) {
      if (!IndexedPostName(name))
        continue;
      if (const auto stamp = ReadFileStamp(PostFilePath(source_.Folder, name)))
        diff.changed.emplace_back(name, *stamp);
      else
        diff.removed.push_back(name);
    }
    // The index stays fresh only when no other program wrote or replaced the file meanwhile.
    const bool fresh = fresh_ && store.Generation() == freshGeneration_;
    Apply(*writer, diff, {});
    if (fresh)
      MarkFresh(store);
    else
      fresh_ = false;
  } catch (const EIndexError& error) {
    fresh_ = false;
    if (error.Unusable() && writer)
      writer->DropFile();
  } catch (const std::exception&) {
    fresh_ = false;  // what the batch did is rolled back; the next search compares every stamp
  }
}

int64_t TGroupSearchIndex::IndexedPosts() {
  if (!Exists())
    return 0;
  try {
    return OpenForReading()->PostCount();
  } catch (const EIndexError&) {
    return 0;
  }
}

TIndexStatus TGroupSearchIndex::Status() {
  TIndexStatus status;
  const TFileStamp file = FileStampOf(path_);
  status.Exists = file.Exists;
  if (!status.Exists)
    return status;
  status.FileBytes = file.Size;
  try {
    const std::unique_ptr<TIndexStore> reading = OpenForReading();
    TIndexStore& store = *reading;
    status.Complete = store.Meta("complete") == "1";
    status.Posts = store.PostCount();
    if (source_.Parked) {
      if (store.Meta("library") != LibraryStamp())
        status.Stale = status.Posts;
    } else {
      const TFolderDiff diff = FolderDiff(store, false);
      status.Stale = static_cast<int64_t>(diff.Size() - diff.unsettled);
    }
  } catch (const EIndexError& error) {
    status = TIndexStatus{true, false, 0, 0, status.FileBytes, error.what()};
  }
  return status;
}

}  // namespace brindle

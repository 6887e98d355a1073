// The persistent candidate index of one group for full-text search: the byte trigrams of
// every post (ASCII letters folded), kept in a file in the user's cache folder. A query's
// words of three bytes or more give trigrams that every matching post holds; the index names
// the posts that hold them all, and the search reads only those. The index is derived data:
// any doubt (no index, a damaged or half-built one, one too stale to refresh quickly, a query
// it cannot narrow) gives no candidates, and the search reads every post as before.
//
// Freshness: a folder group's index keeps each post file's stamp (size, times, inode). Before
// the candidates of a search are trusted, the folder is read and every stamp compared, and
// what changed is indexed again; when the folder is watched (SetWatched), only the posts
// reported changed are. A parked group's index is valid while its library pair is unchanged.
//
// The file may be replaced, truncated or damaged at any moment: a page that is not as written
// fails its read (index/index_store.h), which drops the file when this instance writes it and
// gives no candidates otherwise. Each operation opens the file anew; only the one writer
// (index/index_writer.h) changes or deletes it, and reading never does.
//
// Not thread-safe; one instance per thread. Several instances (and processes) may use the
// same file: the writer's lock and SQLite serialise them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "index/folder_journal.h"
#include "index/index_store.h"
#include "index/index_writer.h"

namespace brindle {

class TQuery;

// Where a group's posts come from.
struct TIndexSource {
  bool Parked = false;
  std::string Folder;        // a folder group's folder, ending in "/"
  std::string LibIndexPath;  // a parked group's library pair
  std::string LibDataPath;
  bool operator==(const TIndexSource&) const = default;
};

// The file in `folder` (ending in "/") that keeps derived data of the group `source`: its name
// says which group it serves, ends in `extension` (".trigrams" for the search index), and
// never collides between groups.
std::string GroupCacheFilePath(const std::string& folder, const TIndexSource& source,
                               std::string_view extension);

// The folder of index files: $XDG_CACHE_HOME/brindle/, else $HOME/.cache/brindle/ (ending in
// "/"); empty when neither variable is set.
std::string DefaultIndexFolder();

// The posts that can match a query, by post name as the search forms it.
class TCandidates {
 public:
  TCandidates(std::unordered_set<std::string> names, bool parked)
      : names_(std::move(names)), parked_(parked) {}
  // False only when the index shows that the post `postName` cannot match.
  bool MayMatch(const std::string& postName) const;
  size_t Count() const { return names_.size(); }

 private:
  std::unordered_set<std::string> names_;
  bool parked_;
};

struct TIndexStatus {
  bool Exists = false;
  bool Complete = false;  // built to the end at least once
  int64_t Posts = 0;      // posts indexed
  int64_t Stale = 0;      // posts new, changed or removed since they were indexed
  int64_t FileBytes = 0;  // the file's size, usable or not
  // Why the file that exists cannot be used now (damaged, not an index, built for another
  // group, unreadable: the index error's text, which names the file); empty when it can.
  std::string Unusable;
};

// Progress and stop of a long update.
struct TIndexWork {
  std::function<void(int64_t done, int64_t total)> Progress;  // may be empty
  std::function<bool()> Stopping;                             // may be empty
  int BatchPosts = 1000;  // posts committed together, between two looks at Stopping
  // While another builder writes the index: called about every 100 ms; the update waits for
  // that builder while it returns true (and Stopping does not). Empty: it does not wait.
  std::function<bool()> WaitForOtherBuilder;
};

class TGroupSearchIndex {
 public:
  // The index of `source` in `indexFolder` (created when needed).
  TGroupSearchIndex(const std::string& indexFolder, TIndexSource source);
  ~TGroupSearchIndex();
  TGroupSearchIndex(const TGroupSearchIndex&) = delete;
  TGroupSearchIndex& operator=(const TGroupSearchIndex&) = delete;

  const TIndexSource& Source() const { return source_; }
  const std::string& FilePath() const { return path_; }

  // Builds the index or brings it up to date: indexes every post that is new or changed and
  // forgets removed ones, committing in batches, so that a run stopped or broken at any point
  // keeps what it did and the next run continues. True when the index is complete and fresh;
  // false when stopped. A damaged file is deleted and built anew. One builder at a time writes
  // an index file, across processes: while another does, the update waits as
  // work.WaitForOtherBuilder says, else throws EIndexBusy. Throws EIndexError when the file
  // cannot be written.
  bool Update(const TIndexWork& work);
  // The generation (TIndexStore::Generation) the file had when this instance last brought it
  // up to date (an Update that returned true); empty before.
  const std::string& FreshGeneration() const { return freshGeneration_; }

  // Whether the index file exists and was built to the end at least once. A damaged file is
  // left for the next update to delete.
  bool Ready();

  // The posts that can match `query` among a group of `entryCount` entries; nullopt when the
  // index cannot tell (see above), would not narrow the search, or another builder writes it
  // now. Refreshes the index from the posts first; never throws (a damaged file is deleted).
  std::optional<TCandidates> Candidates(const TQuery& query, int entryCount);

  // A change journal of folders (may be null): a search of a folder group asks it which posts
  // changed since the index last compared every stamp, instead of comparing them again, as
  // long as it can tell for certain.
  void SetJournal(std::shared_ptr<TFolderJournal> journal) { journal_ = std::move(journal); }

  // The folder is watched (from now on): PostChanged and FolderChanged report every change
  // made to it, so that a search need not compare every stamp once the index has been
  // refreshed.
  void SetWatched(bool watched);
  // The post file of `name` may have changed.
  void PostChanged(const std::string& name);
  // Anything in the folder may have changed: the next search compares every stamp.
  void FolderChanged();
  // Whether a search can trust the index after reading only the posts reported changed: the
  // folder is watched and the index was brought up to date since the watch began. A file that
  // another program wrote or replaced since (its generation changed) is compared in full.
  bool Fresh() const { return watched_ && fresh_; }

  // Another connection (a worker thread) is about to bring the index up to date: the changes
  // reported from now on are kept for CheckEnded.
  void CheckStarting();
  // That check has ended; `upToDate`: it left the index complete and fresh, with the
  // generation `generation` (its FreshGeneration). Unless the watch lost track meanwhile, the
  // index is then Fresh(), and the next search reads only the posts reported changed since the
  // check began.
  void CheckEnded(bool upToDate, const std::string& generation);

  // This program wrote or removed the files of the posts `names` of the folder: a
  // complete index indexes them again, or forgets them, now, recording their new stamps, so
  // that the next search finds the index fresh. A missing or half-built index is left alone
  // (its next update finds them); while another builder writes it, the next search compares
  // every stamp instead. Never throws: on an error the file is dropped when damaged
  // and otherwise the next search compares every stamp.
  void PostsWritten(const std::vector<std::string>& names);

  // Compares every post (one stat each).
  TIndexStatus Status();
  // The number of posts indexed; 0 when there is no usable index.
  int64_t IndexedPosts();

 private:
  struct TFolderDiff;
  bool Exists() const;
  // The file opened for reading; throws EIndexError (Unusable when built for another source).
  std::unique_ptr<TIndexStore> OpenForReading() const;
  // Becomes the one builder of the index file (TIndexWriter); nothing while another builder
  // holds it. Throws EIndexError when the folder or the lock file cannot be made.
  std::optional<TIndexWriter> BecomeBuilder();
  bool UpdateFolder(TIndexWriter& writer, const TIndexWork& work);
  bool UpdateLibrary(TIndexWriter& writer, const TIndexWork& work);
  std::string LibraryStamp() const;
  // Indexes what `diff` lists; false when stopped.
  bool Apply(TIndexWriter& writer, const TFolderDiff& diff, const TIndexWork& work);
  // Compares every stamp. `withJournal`: the journal's clock is taken first, for Apply to
  // record.
  TFolderDiff FolderDiff(TIndexStore& store, bool withJournal);
  // What changed since the index last compared every stamp, as the journal tells; nullopt
  // when there is no journal or it cannot tell.
  std::optional<TFolderDiff> JournalDiff(TIndexStore& store);
  // Brings a complete index up to date before a search; false when it is too stale for that.
  bool Refresh(TIndexWriter& writer, int entryCount);
  void MarkFresh(TIndexStore& store);

  TIndexSource source_;
  std::shared_ptr<TFolderJournal> journal_;
  std::string folder_;  // the index folder
  std::string path_;    // the index file
  bool watched_ = false;
  bool fresh_ = false;           // refreshed, and changes since are in dirty_
  std::string freshGeneration_;  // the file's generation when fresh_ was last made true
  bool checking_ = false;        // CheckStarting was called, and changes since are in dirty_
  std::set<std::string> dirty_;  // posts reported changed since
};

}  // namespace brindle

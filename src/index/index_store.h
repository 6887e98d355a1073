// The file of one group's trigram candidate index: an SQLite database holding, for every
// indexed post, its name, the stamp of the file it was read from and its trigrams (a
// contentless FTS5 table, trigram tokenizer, no positions).
//
// The trigram table cannot forget a post's old trigrams without its old text, so a changed
// post gets a new row id and its old row stays behind as garbage that no post name points
// to; candidates are only the rows that a post name points to. Garbage() tells when the
// file is worth rebuilding.
//
// The file is derived data that anything may replace, truncate or damage at any moment: it is
// opened through the checksum layer (index/checksum_vfs.h), so that a page that is not as it
// was written fails the read instead of being used, and it is the one file of the index (the
// rollback journal is kept in memory). Only one connection writes the file at a time (that of
// the TIndexWriter); the others open it for reading and never change it.
//
// Every SQLite failure throws EIndexError; a file that is damaged or not an index says so with
// Unusable().
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace brindle {

class EIndexError : public std::runtime_error {
 public:
  EIndexError(const std::string& what, bool unusable)
      : std::runtime_error(what), unusable_(unusable) {}
  // The file is damaged or not an index: deleting it is the remedy.
  bool Unusable() const { return unusable_; }

 private:
  bool unusable_;
};

// Another builder (another process, or a worker of this one) writes the index now.
class EIndexBusy : public EIndexError {
 public:
  explicit EIndexBusy(const std::string& what) : EIndexError(what, false) {}
};

// What a post's file looked like when it was indexed. A stamp with MtimeNs -1 never equals
// a file's: the post is read again at the next check.
struct TPostStamp {
  int64_t Size = 0;
  int64_t MtimeNs = 0;
  int64_t CtimeNs = 0;
  int64_t Inode = 0;
  bool operator==(const TPostStamp&) const = default;
};

// Post names with their stamps.
using TNamedStamps = std::vector<std::pair<std::string, TPostStamp>>;

enum class TIndexAccess {
  Read,   // the file must exist and hold an index; nothing is written
  Write,  // the file is created when missing, and made an index when empty
};

class TIndexStore {
 public:
  // Opens the index file `path`. Reading a file that holds no index yet (one that is empty)
  // throws EIndexError that is not Unusable().
  explicit TIndexStore(const std::string& path, TIndexAccess access = TIndexAccess::Read);
  ~TIndexStore();
  TIndexStore(const TIndexStore&) = delete;
  TIndexStore& operator=(const TIndexStore&) = delete;

  // A text kept beside the index (the source it was built from, its stamp); empty when unset.
  std::string Meta(const std::string& key);
  void SetMeta(const std::string& key, const std::string& value);

  // Every indexed post with its stamp, sorted by name (byte order).
  TNamedStamps Stamps();
  int64_t PostCount();
  // The rows left behind by posts indexed again or removed.
  int64_t Garbage();

  // Changes are grouped: Begin, any number of PutPost, RemovePost, SetMeta and Clear, Commit.
  // Changes not committed are lost when the store closes. A process killed while it commits
  // may leave the file part old, part new: the writer marks its commits to know (see
  // TIndexWriter).
  void Begin();
  // Also gives the file a new Generation.
  void Commit();
  // A random text that every commit changes: a file with the generation that a connection
  // left it with holds what that connection wrote.
  std::string Generation();
  // Indexes `text` as the post `name` with `stamp`, replacing what the post had.
  void PutPost(const std::string& name, const TPostStamp& stamp, std::string_view text);
  void RemovePost(const std::string& name);
  // Forgets every post and all garbage.
  void Clear();

  // The names of the posts whose trigrams hold every trigram of `trigramQuery`
  // (RequiredTrigramsQuery).
  std::vector<std::string> Candidates(const std::string& trigramQuery);
  // How many posts Candidates would name, counted up to `limit` at most.
  int64_t CandidateCount(const std::string& trigramQuery, int64_t limit);

 private:
  class TStatement;
  void Exec(const char* sql);
  int64_t Pragma(const char* sql);
  void MakeIndex();
  [[noreturn]] void Fail(const std::string& what, int code);
  TStatement& Prepared(const char* sql);
  int64_t NextRowId();
  // The greatest id a post row has (0 when there is none).
  int64_t GreatestPostId();

  sqlite3* db_ = nullptr;
  std::string path_;
  std::unordered_map<const char*, std::unique_ptr<TStatement>> statements_;
};

}  // namespace brindle

// The one writer of a search index file at a time, across processes and threads: an flock on
// the file beside it (path + ".lock"), held while the object lives, and the connection that
// writes. Every commit is marked in the lock file while it runs, so that the next writer knows
// a file that a writer killed while committing left part old, part new, and deletes it.
// Nothing but the writer changes or deletes the index file.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "index/index_store.h"
#include "util/unique_fd.h"

namespace brindle {

class TIndexWriter {
 public:
  // Becomes the writer of the index file `path` (its folder exists) for the source named
  // `sourceKey`; nullopt while another writer holds it. Throws EIndexError when the lock file
  // cannot be made or locked.
  static std::optional<TIndexWriter> Lock(const std::string& path, std::string sourceKey);

  TIndexWriter(TIndexWriter&&) noexcept = default;
  // The connection held before closes before its lock is let go.
  TIndexWriter& operator=(TIndexWriter&& other) noexcept;

  // The connection, opened on first use: the file is made when missing or empty, and one
  // built for another source is Unusable(). Throws EIndexError.
  TIndexStore& Store();
  // A group of changes to Store() (TIndexStore::Begin, Commit). Throws EIndexError.
  void Begin();
  void Commit();
  // Deletes the index file (and what older versions kept beside it); the next Store() makes
  // it anew. Never throws.
  void DropFile();

 private:
  TIndexWriter(TUniqueFd lock, std::string path, std::string sourceKey);
  void DropFileIfCommitWasCut();

  TUniqueFd lock_;
  std::string path_;
  std::string sourceKey_;
  std::unique_ptr<TIndexStore> store_;  // last: it closes before the lock is let go
};

}  // namespace brindle

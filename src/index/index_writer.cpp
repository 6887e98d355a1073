#include "index/index_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace brindle {
namespace {

// The lock file holds this byte while a commit runs, and nothing otherwise.
constexpr char kCommitting = 'c';

}  // namespace

std::optional<TIndexWriter> TIndexWriter::Lock(const std::string& path, std::string sourceKey) {
  const std::string lockPath = path + ".lock";
  TUniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!lock.Valid())
    throw EIndexError(
        "search index " + path + ": cannot open " + lockPath + ": " + std::strerror(errno), false);
  while (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      return std::nullopt;
    if (errno != EINTR)
      throw EIndexError(
          "search index " + path + ": cannot lock " + lockPath + ": " + std::strerror(errno),
          false);
  }
  TIndexWriter writer(std::move(lock), path, std::move(sourceKey));
  writer.DropFileIfCommitWasCut();
  return writer;
}

TIndexWriter::TIndexWriter(TUniqueFd lock, std::string path, std::string sourceKey)
    : lock_(std::move(lock)), path_(std::move(path)), sourceKey_(std::move(sourceKey)) {}

TIndexWriter& TIndexWriter::operator=(TIndexWriter&& other) noexcept {
  store_ = std::move(other.store_);
  lock_ = std::move(other.lock_);
  path_ = std::move(other.path_);
  sourceKey_ = std::move(other.sourceKey_);
  return *this;
}

void TIndexWriter::DropFileIfCommitWasCut() {
  struct stat st {};
  if (::fstat(lock_.Get(), &st) == 0 && st.st_size > 0) {
    DropFile();
    if (::ftruncate(lock_.Get(), 0) != 0) {
      // The mark stays: the next writer drops the file again, which costs a build, no more.
    }
  }
}

TIndexStore& TIndexWriter::Store() {
  if (!store_) {
    auto store = std::make_unique<TIndexStore>(path_, TIndexAccess::Write);
    const std::string key = store->Meta("source");
    if (key.empty()) {
      store_ = std::move(store);
      try {
        Begin();
        store_->SetMeta("source", sourceKey_);
        Commit();
      } catch (...) {
        store_.reset();
        throw;
      }
    } else if (key != sourceKey_) {
      throw EIndexError("search index " + path_ + ": built for " + key, true);
    } else {
      store_ = std::move(store);
    }
  }
  return *store_;
}

void TIndexWriter::Begin() {
  Store().Begin();
}

void TIndexWriter::Commit() {
  // The mark reaches the disk before any page of the commit; a commit that fails leaves it,
  // as it may have written part of its pages.
  if (::pwrite(lock_.Get(), &kCommitting, 1, 0) != 1 || ::fdatasync(lock_.Get()) != 0)
    throw EIndexError("search index " + path_ + ": cannot mark a commit in " + path_ +
                          ".lock: " + std::strerror(errno),
                      false);
  store_->Commit();
  if (::ftruncate(lock_.Get(), 0) != 0) {
    // The mark stays: the next writer drops a whole file, which costs a build, no more.
  }
}

void TIndexWriter::DropFile() {
  store_.reset();
  for (const char* suffix : {"", "-journal", "-wal", "-shm"})
    ::unlink((path_ + suffix).c_str());
}

}  // namespace brindle

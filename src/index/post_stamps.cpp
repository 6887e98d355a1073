#include "index/post_stamps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "util/post_files.h"
#include "util/strtools.h"

namespace brindle {
namespace {

int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

TPostStamp StampOf(const struct stat& st) {
  return {static_cast<int64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim),
          static_cast<int64_t>(st.st_ino)};
}

// The stamp of the regular file `name` in the folder `dirFd`, symbolic links followed.
std::optional<TPostStamp> StatStamp(int dirFd, const char* name) {
  struct stat st {};
  if (::fstatat(dirFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  return StampOf(st);
}

bool ByName(const std::pair<std::string, TPostStamp>& a,
            const std::pair<std::string, TPostStamp>& b) {
  return a.first < b.first;
}

// The first 8 bytes of `name` (zeros after a shorter one) as a number that orders as the bytes
// do.
uint64_t OrderKey(const std::string& name) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i)
    key = key << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  return key;
}

// `stamps` sorted by name: ordered by the number of each name's first bytes (names hold no
// zero byte), the whole names compared only where those are the same.
TNamedStamps SortedByName(TNamedStamps stamps) {
  std::vector<std::pair<uint64_t, uint32_t>> order(stamps.size());
  for (size_t i = 0; i < stamps.size(); ++i)
    order[i] = {OrderKey(stamps[i].first), static_cast<uint32_t>(i)};
  std::sort(order.begin(), order.end(), [&stamps](const auto& a, const auto& b) {
    if (a.first != b.first)
      return a.first < b.first;
    return stamps[a.second].first < stamps[b.second].first;
  });
  TNamedStamps sorted;
  sorted.reserve(stamps.size());
  for (const auto& [key, at] : order)
    sorted.push_back(std::move(stamps[at]));
  return sorted;
}

// Whether the directory entry `entry` may be a post file ("NAME.txt", regular or a link).
bool MayBePostFile(const struct dirent& entry) {
  if (entry.d_type != DT_REG && entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
    return false;
  return !PostNameOfFile(entry.d_name).empty();
}

// The stamps of the post files of one folder. One thread reads the folder and hands its
// names on in chunks; the stats of a chunk begin while the folder is still read, and a large
// folder is stated by two threads (the reader joins in when it has read to the end): a stat
// of a cached inode is cheap, and the kernel serves two callers at once. (Batching the stats
// through io_uring was measured slower than one thread: the kernel hands each statx to a
// worker thread of its own.)
class TFolderStamper {
 public:
  TFolderStamper(DIR* dir, std::vector<std::string>* indirect)
      : dir_(dir), dirFd_(::dirfd(dir)), indirect_(indirect) {}

  // Reads the folder and takes its stamps: the regular files with their post names, sorted.
  TNamedStamps Run() {
    TNamedStamps second;
    std::exception_ptr secondFailed;
    std::jthread helper;
    {
      // However reading ends, the helper is told that no more chunks come before it is joined.
      const TReadEnd readEnd(*this);
      ReadNames([&] {
        try {
          helper = std::jthread([&] {
            try {
              second = Take();
            } catch (...) {
              secondFailed = std::current_exception();
            }
          });
        } catch (const std::system_error&) {
          // No second thread to be had: this one stats them all.
        }
      });
    }
    TNamedStamps first = Take();
    if (!helper.joinable())
      return first;
    helper.join();
    if (secondFailed)
      std::rethrow_exception(secondFailed);
    TNamedStamps stamps;
    stamps.reserve(first.size() + second.size());
    std::merge(std::make_move_iterator(first.begin()), std::make_move_iterator(first.end()),
               std::make_move_iterator(second.begin()), std::make_move_iterator(second.end()),
               std::back_inserter(stamps), ByName);
    return stamps;
  }

 private:
  using TChunk = std::vector<std::string>;
  static constexpr size_t kChunk = 512;
  static constexpr size_t kSecondThreadFrom = 4096;  // names read

  struct TReadEnd {
    explicit TReadEnd(TFolderStamper& stamper) : stamper_(stamper) {}
    ~TReadEnd() {
      const std::lock_guard lock(stamper_.mutex_);
      stamper_.read_ = true;
      stamper_.published_.notify_all();
    }
    TFolderStamper& stamper_;
  };

  // Reads the names of the folder's post files and hands them on in chunks; calls
  // `startHelper` once when the folder proves large.
  template <typename TStartHelper>
  void ReadNames(TStartHelper startHelper) {
    auto chunk = std::make_unique<TChunk>();
    chunk->reserve(kChunk);
    size_t names = 0;
    while (const struct dirent* entry = ::readdir(dir_)) {
      if (!MayBePostFile(*entry))
        continue;
      chunk->emplace_back(entry->d_name);
      if (indirect_ != nullptr && entry->d_type != DT_REG)
        indirect_->emplace_back(PostNameOfFile(entry->d_name));
      if (chunk->size() == kChunk) {
        Publish(std::move(chunk));
        chunk = std::make_unique<TChunk>();
        chunk->reserve(kChunk);
      }
      if (++names == kSecondThreadFrom)
        startHelper();
    }
    Publish(std::move(chunk));
  }

  void Publish(std::unique_ptr<TChunk> chunk) {
    const std::lock_guard lock(mutex_);
    chunks_.push_back(std::move(chunk));
    published_.notify_one();
  }

  // The next chunk to stat, waiting for the reader; nullptr when the folder is read and every
  // chunk taken.
  TChunk* NextChunk() {
    std::unique_lock lock(mutex_);
    published_.wait(lock, [this] { return taken_ < chunks_.size() || read_; });
    return taken_ < chunks_.size() ? chunks_[taken_++].get() : nullptr;
  }

  // Stats chunks until none is left: the regular files among them, sorted by name.
  TNamedStamps Take() {
    TNamedStamps stamps;
    while (TChunk* chunk = NextChunk()) {
      for (std::string& file : *chunk) {
        if (const std::optional<TPostStamp> stamp = StatStamp(dirFd_, file.c_str())) {
          file.resize(file.size() - kPostFileExtension.size());
          stamps.emplace_back(std::move(file), *stamp);
        }
      }
    }
    return SortedByName(std::move(stamps));
  }

  DIR* const dir_;
  const int dirFd_;
  std::vector<std::string>* const indirect_;
  std::mutex mutex_;
  std::condition_variable published_;
  std::vector<std::unique_ptr<TChunk>> chunks_;  // guarded by mutex_, as the two below
  size_t taken_ = 0;
  bool read_ = false;
};

}  // namespace

std::optional<TNamedStamps> ReadFolderStamps(const std::string& folder,
                                             std::vector<std::string>* indirect) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir)
    return std::nullopt;
  return TFolderStamper(dir.get(), indirect).Run();
}

std::optional<TPostStamp> ReadFileStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  return StampOf(st);
}

TPostStamp SettledStamp(const TPostStamp& stamp) {
  // File times advance in clock ticks of a few milliseconds; two seconds covers any tick.
  constexpr int64_t kTickMarginNs = 2'000'000'000;
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  if (std::max(stamp.MtimeNs, stamp.CtimeNs) + kTickMarginNs < now)
    return stamp;
  TPostStamp unsettled = stamp;
  unsettled.MtimeNs = -1;
  return unsettled;
}

}  // namespace brindle

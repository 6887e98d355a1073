// Reads post files and works on their texts ahead of a loop that takes the results in list
// order on the calling thread.
//
// Worker threads claim runs of entries in list order; when the calling thread needs a result
// that is not ready, it claims and works the next run itself rather than sleep, so it sleeps
// only for the last runs. The calling thread keeps the loop's observable order (statuses,
// hits, flags between entries); the workers only read files and compute results, which are
// values owned by this object. Destruction stops the workers and waits for them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "index/post_reader.h"

namespace brindle {

template <class TResult>
class TReadAhead {
 public:
  // `work` must be safe to call from several threads at once and must not throw. Entries
  // with an empty path are skipped (their result stays default). `workers` >= 0 threads
  // besides the calling one.
  TReadAhead(std::vector<std::string> paths, std::function<TResult(std::string_view)> work,
             int workers)
      : paths_(std::move(paths)),
        work_(std::move(work)),
        results_(std::make_unique<TResult[]>(paths_.size())),
        ready_(std::make_unique<std::atomic<bool>[]>(paths_.size())) {
    for (int t = 0; t < workers; ++t) {
      workers_.emplace_back([this] {
        TPostReader reader;
        while (!stop_ && WorkRun(reader)) {
        }
      });
    }
  }

  ~TReadAhead() {
    stop_ = true;
    for (std::thread& worker : workers_)
      worker.join();
  }

  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;

  // The result of entry i. While it is not ready and no run is left to claim, the calling
  // thread sleeps, calling `keepWaiting` about every 10 ms; when that returns false the wait
  // is given up and the result is null.
  const TResult* Get(size_t i, const std::function<bool()>& keepWaiting) {
    const auto ready = [&] { return ready_[i].load(); };
    while (!ready() && WorkRun(reader_)) {
    }
    if (ready())
      return &results_[i];
    std::unique_lock lock(mutex_);
    sleeping_ = true;
    while (!done_.wait_for(lock, std::chrono::milliseconds(10), ready)) {
      lock.unlock();
      const bool keep = keepWaiting();
      lock.lock();
      if (!keep) {
        sleeping_ = false;
        return nullptr;
      }
    }
    sleeping_ = false;
    return &results_[i];
  }

 private:
  static constexpr size_t kRun = 16;

  // Claims the next run of entries and works it; false when none is left.
  bool WorkRun(TPostReader& reader) {
    const size_t first = next_.fetch_add(kRun);
    if (first >= paths_.size())
      return false;
    const size_t end = std::min(first + kRun, paths_.size());
    for (size_t i = first; i < end; ++i) {
      if (!paths_[i].empty())
        results_[i] = work_(reader.Read(paths_[i]));
      ready_[i].store(true);
      // Only a sleeping caller needs waking; the lock orders the wake-up after its check.
      if (sleeping_.load()) {
        const std::lock_guard lock(mutex_);
        done_.notify_all();
      }
    }
    return true;
  }

  const std::vector<std::string> paths_;
  const std::function<TResult(std::string_view)> work_;
  std::unique_ptr<TResult[]> results_;  // not a vector: vector<bool> shares bytes
  std::unique_ptr<std::atomic<bool>[]> ready_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::atomic<bool> sleeping_{false};
  std::mutex mutex_;
  std::condition_variable done_;
  TPostReader reader_;                // the calling thread's
  std::vector<std::thread> workers_;  // last: started after everything above exists
};

}  // namespace brindle

// Reads post files and works on their texts on worker threads, ahead of a loop that takes
// the results in list order on the calling thread.
//
// The calling thread keeps the loop's observable order (statuses, hits, flags between
// entries); the workers only read files and compute results, which are values owned by this
// object. Destruction stops the workers and waits for them.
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

#include "search/post_reader.h"

namespace brindle {

template <class TResult>
class TReadAhead {
 public:
  // `work` must be safe to call from several threads at once. Entries with an empty path
  // are skipped (their result stays default). `threads` >= 1.
  TReadAhead(std::vector<std::string> paths, std::function<TResult(std::string_view)> work,
             int threads)
      : paths_(std::move(paths)),
        work_(std::move(work)),
        results_(std::make_unique<TResult[]>(paths_.size())),
        ready_(std::make_unique<std::atomic<bool>[]>(paths_.size())) {
    for (int t = 0; t < threads; ++t)
      workers_.emplace_back([this] { Run(); });
  }

  ~TReadAhead() {
    stop_ = true;
    for (std::thread& worker : workers_)
      worker.join();
  }

  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;

  // The result of entry i. While it is not ready, `keepWaiting` is called about every 10 ms;
  // when it returns false the wait is given up and the result is null.
  const TResult* Get(size_t i, const std::function<bool()>& keepWaiting) {
    const auto ready = [&] { return ready_[i].load(std::memory_order_acquire); };
    if (ready())
      return &results_[i];
    std::unique_lock lock(mutex_);
    while (!done_.wait_for(lock, std::chrono::milliseconds(10), ready)) {
      lock.unlock();
      if (!keepWaiting())
        return nullptr;
      lock.lock();
    }
    return &results_[i];
  }

 private:
  void Run() {
    TPostReader reader;
    for (size_t i = next_++; i < paths_.size() && !stop_; i = next_++) {
      if (!paths_[i].empty())
        results_[i] = work_(reader.Read(paths_[i]));
      ready_[i].store(true, std::memory_order_release);
      // Taking the lock orders the store before a waiter's check, so no wake-up is lost.
      { const std::lock_guard lock(mutex_); }
      done_.notify_all();
    }
  }

  const std::vector<std::string> paths_;
  const std::function<TResult(std::string_view)> work_;
  std::unique_ptr<TResult[]> results_;  // not a vector: vector<bool> shares bytes
  std::unique_ptr<std::atomic<bool>[]> ready_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;  // last: started after everything above exists
};

}  // namespace brindle

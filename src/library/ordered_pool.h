// TOrderedPool: runs job(0) .. job(count - 1) on worker threads, a bounded number ahead of the
// consumer, and hands the results out strictly in index order. The results are therefore the
// same as those of a loop on one thread, whatever the number of workers.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brindle {

class TOrderedPool {
 public:
  using TJob = std::function<std::string(size_t index)>;

  // Starts `workers` threads (at least one) that run `job` for the indices 0..count-1, at most
  // `window` results ahead of Next(). `job` must be safe to run on several threads at once.
  TOrderedPool(size_t count, TJob job, unsigned workers, size_t window = 128);
  // Stops the workers (jobs already running finish) and waits for them.
  ~TOrderedPool();
  TOrderedPool(const TOrderedPool&) = delete;
  TOrderedPool& operator=(const TOrderedPool&) = delete;

  // The result of the next index, waiting for it when needed. Rethrows what its job threw.
  // REQUIRES: fewer than `count` calls so far.
  std::string Next();

  // Workers for CPU-bound jobs on this machine.
  static unsigned DefaultWorkers();

 private:
  struct TSlot {
    bool ready = false;
    std::string result;
    std::exception_ptr error;
  };

  void Work();

  const size_t count_;
  const TJob job_;
  std::vector<TSlot> slots_;  // result of index i in slots_[i % window]
  std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable resultReady_;
  size_t claimed_ = 0;   // next index a worker takes
  size_t consumed_ = 0;  // next index Next() returns
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace brindle

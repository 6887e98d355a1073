/*
 * Runs jobs ahead of a consumer and returns their results in index order. Workers claim indices
 * under one mutex, run the job unlocked and store each outcome, result or exception, in a ring of
 * slots that Next() empties in turn. The gap between claimed_ and consumed_ never exceeds the
 * ring's size.
 */
#include "library/ordered_pool.h"

#include <algorithm>
#include <utility>

namespace brindle {

TOrderedPool::TOrderedPool(size_t count, TJob job, unsigned workers, size_t window)
    : count_(count), job_(std::move(job)), slots_(std::max<size_t>(window, 1)) {
  const size_t threads = std::min<size_t>(std::max(workers, 1u), std::max<size_t>(count, 1));
  threads_.reserve(threads);
  for (size_t i = 0; i < threads; ++i)
    threads_.emplace_back([this] { Work(); });
}

TOrderedPool::~TOrderedPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workAvailable_.notify_all();
  for (std::thread& thread : threads_)
    thread.join();
}

unsigned TOrderedPool::DefaultWorkers() {
  return std::max(std::thread::hardware_concurrency(), 1u);
}

void TOrderedPool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    workAvailable_.wait(lock, [this] {
      // With 4 slots and consumed_ at 2, index 5 may be claimed; index 6 would overwrite slot 2
      // before its result is taken.
      return stopping_ || claimed_ >= count_ || claimed_ < consumed_ + slots_.size();
    });
    if (stopping_ || claimed_ >= count_)
      return;
    const size_t index = claimed_++;
    lock.unlock();
    TSlot done;
    try {
      done.result = job_(index);
    } catch (...) {
      done.error = std::current_exception();
    }
    done.ready = true;
    lock.lock();
    slots_[index % slots_.size()] = std::move(done);
    resultReady_.notify_one();
  }
}

std::string TOrderedPool::Next() {
  std::unique_lock lock(mutex_);
  TSlot& slot = slots_[consumed_ % slots_.size()];
  resultReady_.wait(lock, [&slot] { return slot.ready; });
  TSlot taken = std::move(slot);
  // Moving leaves ready set, so without this reset a later Next() would not wait for the slot's
  // new result.
  slot = TSlot();
  ++consumed_;
  lock.unlock();
  workAvailable_.notify_all();
  if (taken.error)
    std::rethrow_exception(taken.error);
  return std::move(taken.result);
}

}  // namespace brindle

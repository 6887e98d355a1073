#include "sharing/sync_call_queue.h"

namespace brindle {

void TSyncCallQueue::Call(std::function<void()> call) {
  TPending pending{std::move(call)};
  std::unique_lock lock(mutex_);
  pending_.push_back(&pending);
  queued_.notify_all();
  finished_.wait(lock, [&] { return pending.done; });
}

void TSyncCallQueue::Drain() {
  std::unique_lock lock(mutex_);
  while (!pending_.empty()) {
    TPending* pending = pending_.front();
    pending_.pop_front();
    // The call may take long (a message box): the worker stays blocked, the queue does not.
    // Its worker is released even when the call throws.
    lock.unlock();
    struct TRelease {
      TSyncCallQueue& queue;
      TPending& pending;
      ~TRelease() {
        std::lock_guard relock(queue.mutex_);
        pending.done = true;
        queue.finished_.notify_all();
      }
    };
    {
      TRelease release{*this, *pending};
      pending->call();
    }
    lock.lock();
  }
}

void TSyncCallQueue::WaitForCall(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  queued_.wait_for(lock, timeout, [&] { return !pending_.empty(); });
}

}  // namespace brindle

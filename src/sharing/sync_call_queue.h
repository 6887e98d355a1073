// Calls that a worker thread hands to the thread that owns it (the UI thread).
//
// The worker's Call blocks until the owner has run the call in Drain, so a call may use
// anything the owner keeps alive for the worker's lifetime. The owner must keep draining
// while the worker runs (a worker blocked in Call never ends otherwise).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace brindle {

class TSyncCallQueue {
 public:
  // Worker side: queues the call and waits until the owner has run it.
  void Call(std::function<void()> call);

  // Owner side: runs every queued call in the order queued, then wakes their workers.
  void Drain();

  // Owner side: waits until a call is queued or `timeout` has passed.
  void WaitForCall(std::chrono::milliseconds timeout);

 private:
  struct TPending {
    std::function<void()> call;
    bool done = false;
  };

  std::mutex mutex_;
  std::condition_variable queued_;    // a call arrived
  std::condition_variable finished_;  // a call has run
  std::deque<TPending*> pending_;
};

}  // namespace brindle

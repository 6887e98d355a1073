// A child process for tests of what another process does at the same time: it runs a body
// that tells the test when it is ready (holds a lock, say) and then waits there until the
// test lets it go on or kills it.
#pragma once

#include <sys/types.h>

#include <functional>

namespace brindle::test {

class TChildProcess {
 public:
  // The child's work. It calls `ready` once it is in the state the test wants; `ready`
  // returns when the test calls Finish. Its result is the child's exit status; an
  // exception gives 100.
  using TBody = std::function<int(const std::function<void()>& ready)>;

  // Forks a child that runs `body`; returns once the child called `ready` or ended.
  explicit TChildProcess(const TBody& body);
  // Kills the child when it still runs.
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Whether the child called `ready` (false: it ended before).
  bool Ready() const { return ready_; }
  // Ends the child by SIGKILL, wherever it is.
  void Kill();
  // Lets `ready` return (when the child called it) and waits for the child to end. Returns
  // its exit status, -1 when it did not exit normally.
  int Finish();

 private:
  int Reap();

  pid_t pid_ = -1;
  bool ready_ = false;
  int toParent_ = -1;  // the child writes one byte when ready
  int toChild_ = -1;   // the parent writes one byte to let it go on
};

}  // namespace brindle::test

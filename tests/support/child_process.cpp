/*
 * Forks a child and steps it through a handshake of two bytes over two pipes: the constructor
 * blocks until the body reports ready or the child ends, and Finish sends the byte that lets the
 * body go on. Kill and Finish both end in Reap, which clears pid_, so a later call to either
 * returns at once.
 */
#include "support/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace brindle::test {
namespace {

// One byte through a pipe, retried when a signal interrupts it; false at the pipe's end.
bool ReadByte(int fd) {
  char byte = 0;
  ssize_t got = 0;
  do {
    got = ::read(fd, &byte, 1);
  } while (got < 0 && errno == EINTR);
  return got == 1;
}

void WriteByte(int fd) {
  const char byte = 'x';
  [[maybe_unused]] const ssize_t put = ::write(fd, &byte, 1);
}

}  // namespace

TChildProcess::TChildProcess(const TBody& body) {
  int up[2];
  int down[2];
  if (::pipe(up) != 0 || ::pipe(down) != 0)
    throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0)
    throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(up[0]);
    ::close(down[1]);
    int status = 100;
    try {
      status = body([&] {
        WriteByte(up[1]);
        ReadByte(down[0]);
      });
    } catch (...) {
      status = 100;
    }
    ::_exit(status);
  }
  ::close(up[1]);
  ::close(down[0]);
  toParent_ = up[0];
  toChild_ = down[1];
  // The parent's copy of the write end is closed by now, so a child that ends without calling
  // `ready` leaves the pipe without a writer: the read then gives false instead of blocking.
  ready_ = ReadByte(toParent_);
}

TChildProcess::~TChildProcess() {
  Kill();
  ::close(toParent_);
  ::close(toChild_);
}

void TChildProcess::Kill() {
  if (pid_ <= 0)
    return;
  ::kill(pid_, SIGKILL);
  Reap();
}

int TChildProcess::Finish() {
  if (pid_ <= 0)
    return -1;
  if (ready_)  // else the child has ended: nobody reads the pipe
    WriteByte(toChild_);
  return Reap();
}

int TChildProcess::Reap() {
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace brindle::test

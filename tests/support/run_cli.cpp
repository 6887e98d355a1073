#include "support/run_cli.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace brindle::test {
namespace {

struct TPipe {
  int fd[2] = {-1, -1};
  TPipe() {
    if (pipe2(fd, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
  }
  ~TPipe() {
    for (int f : fd) {
      if (f >= 0)
        close(f);
    }
  }
  void Close(int end) {
    if (fd[end] >= 0)
      close(fd[end]);
    fd[end] = -1;
  }
};

}  // namespace

TCliRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input, const std::vector<std::string>& env) {
  TPipe in, out, err;
  const pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in.fd[0], 0);
    dup2(out.fd[1], 1);
    dup2(err.fd[1], 2);
    for (const std::string& entry : env)
      putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  in.Close(0);
  out.Close(1);
  err.Close(1);
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  if (input.empty())
    in.Close(1);
  TCliRun run;
  while (out.fd[0] >= 0 || err.fd[0] >= 0) {
    pollfd fds[3] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}, {in.fd[1], POLLOUT, 0}};
    if (poll(fds, 3, -1) < 0)
      break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0)
        continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        (i == 0 ? out : err).Close(0);
      } else {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(n));
      }
    }
    if (in.fd[1] >= 0 && fds[2].revents != 0) {
      const ssize_t n = write(in.fd[1], input.data() + written, input.size() - written);
      if (n > 0)
        written += static_cast<size_t>(n);
      if (n <= 0 || written == input.size())
        in.Close(1);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace brindle::test

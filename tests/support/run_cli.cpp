/*
 * Runs a program by fork and execv, collects what it writes until its output ends, and then reaps
 * it for its exit status. Run does this over three pipes and serves both RunProgram and
 * RunInterrupted, while RunOnTerminal reads a single pseudo-terminal. In each case the child goes
 * through ExecProgram, and output is drained before the wait, since a program blocked on a full
 * pipe would never end.
 */
#include "support/run_cli.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace brindle::test {
namespace {

// Both ends are close-on-exec, so the program keeps just the copies that dup2 puts on 0, 1 and 2.
// Were it to inherit the write end of its own standard input, it would never see that input end.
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

// Puts `env` into the environment and runs `program`; never returns.
[[noreturn]] void ExecProgram(const std::string& program, const std::vector<std::string>& args,
                              const std::vector<std::string>& env) {
  // putenv keeps the pointer instead of copying the text, so the entries have to stay alive until
  // execv.
  for (const std::string& entry : env)
    putenv(const_cast<char*>(entry.c_str()));
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // Reached only when execv fails; 127 is also what a shell reports for a command it cannot find.
  // _exit skips the exit handlers and the buffered output copied from the test process.
  _exit(127);
}

int ExitStatus(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// RunProgram, sending SIGINT once standard error holds `interruptWhen` (never when empty).
TCliRun Run(const std::string& program, const std::vector<std::string>& args,
            const std::string& input, const std::vector<std::string>& env,
            const std::string& interruptWhen) {
  TPipe in, out, err;
  const pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in.fd[0], 0);
    dup2(out.fd[1], 1);
    dup2(err.fd[1], 2);
    ExecProgram(program, args, env);
  }
  // While the parent held the write ends of `out` and `err`, its reads would never meet the end of
  // the output.
  in.Close(0);
  out.Close(1);
  err.Close(1);
  // A program may end without reading its input; the write then fails with EPIPE, which closes the
  // pipe below, instead of a signal ending the tests.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  if (input.empty())
    in.Close(1);
  TCliRun run;
  std::optional<std::chrono::steady_clock::time_point> interrupted;
  while (out.fd[0] >= 0 || err.fd[0] >= 0) {
    // The whole text so far is searched, because the awaited words may arrive split over two
    // reads. `interrupted` keeps the signal to one.
    if (!interrupted && !interruptWhen.empty() &&
        run.err.find(interruptWhen) != std::string::npos) {
      kill(pid, SIGINT);
      interrupted = std::chrono::steady_clock::now();
    }
    // A closed end is -1, which poll skips, leaving its revents at 0.
    pollfd fds[3] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}, {in.fd[1], POLLOUT, 0}};
    if (poll(fds, 3, -1) < 0)
      break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up without data counts too: read then returns 0 and the end is closed, which is
      // what finishes the loop.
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
  run.status = ExitStatus(pid);
  if (interrupted) {
    run.secondsAfterInterrupt =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - *interrupted).count();
  }
  return run;
}

}  // namespace

TCliRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input, const std::vector<std::string>& env) {
  return Run(program, args, input, env, {});
}

TCliRun RunInterrupted(const std::string& program, const std::vector<std::string>& args,
                       const std::string& interruptWhen, const std::vector<std::string>& env) {
  return Run(program, args, {}, env, interruptWhen);
}

TCliRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env) {
  // Raw mode clears OPOST, so "\n" does not arrive as "\r\n".
  termios settings{};
  cfmakeraw(&settings);
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, &settings, nullptr);
  if (pid < 0)
    throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, 0);
    ExecProgram(program, args, env);
  }
  TCliRun run;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      run.out.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program has ended and closed the terminal
    }
  }
  close(terminal);
  run.status = ExitStatus(pid);
  return run;
}

}  // namespace brindle::test

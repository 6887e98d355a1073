// Runs brindle-cli (or any program) as a child process for black-box tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace brindle::test {

struct TCliRun {
  int status = -1;  // exit status; -1 when the program did not exit normally
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error
  // RunInterrupted: how long the program ran on after Ctrl+C; -1 when it was never sent.
  double secondsAfterInterrupt = -1;
};

// Runs `program` with `args`, feeding `input` to its standard input. `env` entries
// ("NAME=value") are added to the environment.
TCliRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input = {}, const std::vector<std::string>& env = {});

// RunProgram with an empty input, sending SIGINT (Ctrl+C) once standard error holds
// `interruptWhen`.
TCliRun RunInterrupted(const std::string& program, const std::vector<std::string>& args,
                       const std::string& interruptWhen, const std::vector<std::string>& env = {});

// Runs `program` with its standard output and standard error on a pseudo-terminal (output
// processing off, so bytes arrive as written) and standard input from /dev/null. `out` holds
// everything written to the terminal; `err` stays empty.
TCliRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {});

}  // namespace brindle::test

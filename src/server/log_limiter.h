// Keeps a log readable when one failure repeats for every request (a full disk, a database
// away): a line is written the first time; the same line again within kInterval is only
// counted, and the count is written once the interval is over, as the line followed by
// " (repeated N times)". Lines that differ are written as they come. Safe from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace brindle::server {

class TLogLimiter {
 public:
  using TClock = std::chrono::steady_clock;
  using TWrite = std::function<void(const std::string& line)>;

  static constexpr std::chrono::seconds kInterval{10};
  // Lines remembered at most; beyond them the counts are written out and forgotten.
  static constexpr size_t kMostLines = 1000;

  explicit TLogLimiter(TWrite write) : write_(std::move(write)) {}
  // Writes the counts still held.
  ~TLogLimiter();
  TLogLimiter(const TLogLimiter&) = delete;
  TLogLimiter& operator=(const TLogLimiter&) = delete;

  void Log(const std::string& line, TClock::time_point now = TClock::now());

 private:
  struct TSeen {
    TClock::time_point first;  // written then
    long repeats = 0;          // since, not written
  };
  // Writes and forgets the lines whose interval is over (all when `all`).
  void Flush(TClock::time_point now, bool all);

  TWrite write_;
  std::mutex mutex_;
  std::map<std::string, TSeen> seen_;
};

}  // namespace brindle::server

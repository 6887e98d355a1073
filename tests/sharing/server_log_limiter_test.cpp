// The server's log under a failure that repeats for every request: one line per interval,
// with the count of the lines left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/log_limiter.h"

namespace brindle::test {
namespace {

using server::TLogLimiter;
using std::chrono::seconds;

TEST(LogLimiter, ARepeatedLineIsWrittenOncePerIntervalWithItsCount) {
  std::vector<std::string> written;
  const auto start = TLogLimiter::TClock::time_point() + std::chrono::hours(1);
  {
    TLogLimiter log([&](const std::string& line) { written.push_back(line); });
    for (int i = 0; i < 1000; ++i)
      log.Log("request failed: database is full", start + std::chrono::milliseconds(i));
    log.Log("login failed: account \"bob\"", start + seconds(1));
    EXPECT_EQ(written, (std::vector<std::string>{"request failed: database is full",
                                                 "login failed: account \"bob\""}));
    log.Log("request failed: database is full", start + TLogLimiter::kInterval + seconds(1));
    EXPECT_EQ(written, (std::vector<std::string>{
                           "request failed: database is full", "login failed: account \"bob\"",
                           "request failed: database is full (repeated 999 times)",
                           "request failed: database is full"}));
    log.Log("request failed: database is full", start + TLogLimiter::kInterval + seconds(2));
  }
  // What is still counted is written when the log ends.
  EXPECT_EQ(written.back(), "request failed: database is full (repeated 1 times)");
  EXPECT_EQ(written.size(), 5u);
}

}  // namespace
}  // namespace brindle::test

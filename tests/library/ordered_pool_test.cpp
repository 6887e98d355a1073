/*
 * Checks that TOrderedPool runs jobs on several workers yet hands their results to Next() in index
 * order, passes on a job's exception when its turn comes, and can be destroyed with jobs left.
 */
#include "library/ordered_pool.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace brindle {
namespace {

TEST(OrderedPoolTest, HandsOutResultsInIndexOrder) {
  struct TCase {
    unsigned workers;
    size_t window;
  };
  for (const TCase& c : {TCase{1, 1}, TCase{3, 2}, TCase{4, 64}}) {
    SCOPED_TRACE(std::to_string(c.workers) + " workers, window " + std::to_string(c.window));
    TOrderedPool pool(
        500, [](size_t i) { return std::to_string(i * i); }, c.workers, c.window);
    for (size_t i = 0; i < 500; ++i)
      ASSERT_EQ(pool.Next(), std::to_string(i * i));
  }
}

TEST(OrderedPoolTest, RethrowsAJobsErrorAtItsIndex) {
  TOrderedPool pool(
      10,
      [](size_t i) -> std::string {
        if (i == 3)
          throw std::runtime_error("job 3 failed");
        return "ok";
      },
      2);
  // Results of jobs 0 to 2 come first, the fourth Next() throws for job 3, and the fifth returns
  // job 4's result: an error uses up its own turn and no more.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(pool.Next(), "ok");
  EXPECT_THROW(pool.Next(), std::runtime_error);
  EXPECT_EQ(pool.Next(), "ok");
}

TEST(OrderedPoolTest, StopsWhenLeftBeforeTheEnd) {
  TOrderedPool pool(
      100000, [](size_t i) { return std::to_string(i); }, 2, 8);
  EXPECT_EQ(pool.Next(), "0");
  // The destructor must stop the workers instead of waiting for every job.
}

}  // namespace
}  // namespace brindle

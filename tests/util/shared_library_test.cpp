/*
 * Checks that a library loads and a function in it resolves, and that both failures give a
 * std::runtime_error naming what was missing.
 */
#include "util/shared_library.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace brindle {
namespace {

// The message of the std::runtime_error that `action` throws; empty when it throws none.
template <typename Action>
std::string ErrorOf(Action action) {
  try {
    action();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return {};
}

TEST(SharedLibraryTest, ErrorsNameTheLibraryAndTheFunction) {
  EXPECT_TRUE(ErrorOf([] {
                TSharedLibrary("libbrindle-missing.so.0");
              }).starts_with("Cannot load libbrindle-missing.so.0: "));
  const TSharedLibrary math("libm.so.6");
  double (*cosine)(double) = nullptr;
  // Resolve fills the pointer it is given; calling cosine with 0.0 shows that the address belongs
  // to the real function, not merely that it is not null.
  math.Resolve(cosine, "cos");
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  void (*missing)() = nullptr;
  EXPECT_EQ(ErrorOf([&] { math.Resolve(missing, "brindle_no_such_function"); }),
            "libm.so.6 lacks brindle_no_such_function");
}

}  // namespace
}  // namespace brindle

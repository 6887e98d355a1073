#include "sharing/upload_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindle {
namespace {

TEST(UploadSummaryTest, AttachmentNamesInFindsEachMarker) {
  struct Case {
    std::string text;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"no marker [at:\"\"] here", {}},
      {"[at:\"a.png\"]", {"a.png"}},
      {"x [at:\"a b.zip\"] y\r\n[at:\"c.png\"][at:\"a.png\"]", {"a b.zip", "c.png", "a.png"}},
      // A marker does not reach over a line end, nor stay open at the end.
      {"[at:\"a\r\nb\"] [at:\"open", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AttachmentNamesIn(c.text), c.names) << c.text;
}

}  // namespace
}  // namespace brindle

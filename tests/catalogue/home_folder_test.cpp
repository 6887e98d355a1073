#include "catalogue/home_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scripted_frontend.h"
#include "support/temp_dir.h"
#include "util/files.h"

namespace brindle {
namespace {

// A folder named by BRINDLE_HOME is checked; a missing one is created only when the user
// agrees, and every message names it.
TEST(HomeFolder, MissingNamedFolderIsReportedAndCreatedOnRequest) {
  const struct {
    const char* what;
    TProgramFolderSource source;
    const char* folder;          // below the test folder; "file/x" lies under a file
    std::optional<bool> answer;  // nullopt: no question expected
    bool proceeds;
    bool existsAfter;
  } cases[] = {
      {"missing, created", TProgramFolderSource::Environment, "kb/new/", true, true, true},
      {"missing, declined", TProgramFolderSource::Environment, "kb/new/", false, false, false},
      {"present", TProgramFolderSource::Environment, "", std::nullopt, true, true},
      {"not named by the environment", TProgramFolderSource::UserData, "kb/other/", std::nullopt,
       true, false},
      {"cannot be created", TProgramFolderSource::Environment, "file/x/", true, false, false},
  };
  for (const auto& c : cases) {
    test::TTempDir dir;
    test::WriteBytes(dir / "file", "in the way");
    const std::string folder = dir.Path() + "/" + c.folder;
    test::TScriptedFrontEnd frontEnd;
    if (c.answer)
      frontEnd.yesNoAnswers.push_back(*c.answer);
    const bool proceeds = EnsureNamedHomeExists({folder, c.source}, frontEnd);
    EXPECT_EQ(proceeds, c.proceeds) << c.what;
    EXPECT_EQ(FolderExists(folder), c.existsAfter) << c.what;
    if (c.answer) {
      ASSERT_FALSE(frontEnd.events.empty()) << c.what;
      EXPECT_NE(frontEnd.events.front().find(folder), std::string::npos) << c.what;
    } else {
      EXPECT_TRUE(frontEnd.events.empty()) << c.what;
    }
    if (std::string(c.what) == "cannot be created") {
      ASSERT_EQ(frontEnd.messages.size(), 1u);
      EXPECT_NE(frontEnd.messages[0].find(folder), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace brindle

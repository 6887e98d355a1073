/*
 * Checks the choice of the knowledge base folder and the lookup of the user's data and config
 * folders. The choice is a function of facts passed in, so its cases need no real folders, while
 * the lookup reads the process environment, which a guard object changes and puts back around each
 * case.
 */
#include "util/program_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "util/user_folders.h"

namespace brindle {
namespace {

TEST(ProgramFolderChoiceTest, TheKnowledgeBaseFolderRule) {
  using S = TProgramFolderSource;
  // The rows follow the order of precedence: a chosen folder, the environment, a writable program
  // folder, then user data. An empty environment value counts as not set, and "/env/kb" comes back
  // as "/env/kb/", with its slash added.
  const struct {
    const char* what;
    TProgramFolderFacts facts;
    const char* folder;
    S source;
  } cases[] = {
      {"--home wins", {"/chosen/", "/env", "/opt/b/", true, false, "/u/"}, "/chosen/", S::Chosen},
      {"BRINDLE_HOME before the program folder",
       {std::nullopt, "/env/kb", "/opt/b/", true, false, "/u/"},
       "/env/kb/",
       S::Environment},
      {"a writable program folder (build or unpacked)",
       {std::nullopt, "", "/opt/b/", true, false, "/u/"},
       "/opt/b/",
       S::BesideProgram},
      {"a read-only program folder",
       {std::nullopt, "", "/usr/bin/", false, true, "/home/a/.local/share/"},
       "/home/a/.local/share/brindle/knowledge-base/",
       S::UserData},
      {"an installed bin folder, even when writable (root)",
       {std::nullopt, "", "/usr/bin/", true, true, "/root/.local/share/"},
       "/root/.local/share/brindle/knowledge-base/",
       S::UserData},
      {"installed in ~/.local: apart from the shipped data in ~/.local/share/brindle/",
       {std::nullopt, "", "/home/a/.local/bin/", true, true, "/home/a/.local/share/"},
       "/home/a/.local/share/brindle/knowledge-base/",
       S::UserData},
      {"a knowledge base an earlier version made in the user's data folder",
       {std::nullopt, "", "/usr/bin/", false, true, "/home/a/.local/share/", true},
       "/home/a/.local/share/brindle/",
       S::UserData},
      {"no user data folder known",
       {std::nullopt, "", "/usr/bin/", false, true, ""},
       "/usr/bin/",
       S::BesideProgram},
  };
  for (const auto& c : cases) {
    const TProgramFolderChoice choice = ChooseProgramFolder(c.facts);
    EXPECT_EQ(choice.folder, c.folder) << c.what;
    EXPECT_EQ(choice.source, c.source) << c.what;
  }
}

// Sets environment variables for one test and puts the old values back.
class TEnvironment {
 public:
  void Set(const char* name, const char* value) {
    // The old value is copied into a string before the change, since setenv may invalidate the
    // pointer that getenv returned. A variable that was not set is saved as nullopt, which differs
    // from an empty one.
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~TEnvironment() {
    // Undone last first, so a name set twice ends with the value it had before the first Set.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(UserFoldersTest, OnlyAnAbsoluteXdgFolderCounts) {
  const struct {
    const char* data;
    const char* config;
    const char* dataHome;
    const char* configHome;
  } cases[] = {
      {"/x/data", "/x/conf/", "/x/data/", "/x/conf/"},
      {"relative", "", "/home/t/.local/share/", "/home/t/.config/"},
      {nullptr, nullptr, "/home/t/.local/share/", "/home/t/.config/"},
  };
  for (const auto& c : cases) {
    // Made anew in each round, so one case's values are gone before the next begins.
    TEnvironment env;
    env.Set("HOME", "/home/t");
    env.Set("XDG_DATA_HOME", c.data);
    env.Set("XDG_CONFIG_HOME", c.config);
    EXPECT_EQ(UserDataHome(), c.dataHome) << (c.data ? c.data : "(unset)");
    EXPECT_EQ(UserConfigHome(), c.configHome) << (c.config ? c.config : "(unset)");
  }
}

}  // namespace
}  // namespace brindle

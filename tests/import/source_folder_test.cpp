/*
 * Runs the copying of one file and the lookup of names in a folder against real temporary folders
 * holding links, a sub-folder and a pipe. The copy tests check the returned flag together with
 * what is on disk afterwards, since a refusal that still left a file behind would pass on the flag
 * alone. The lookup test fills its folder first, then puts one table of names to both lookups.
 */
#include "import/source_folder.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::TTempDir;
using test::WriteBytes;

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  // A folder that cannot be opened gives an empty list: the loop ends at once, and unique_ptr does
  // not call closedir on null.
  while (const dirent* entry = dir ? ::readdir(dir.get()) : nullptr) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CopyRegularFileTest, CopiesReplacesOrRefusesAndLeavesNoOtherFile) {
  const struct {
    const char* what;
    bool targetExists;
    bool replace;
    bool copied;
  } cases[] = {
      {"a free name", false, false, true},
      {"a free name, replacing", false, true, true},
      {"a taken name", true, false, false},
      {"a taken name, replacing", true, true, true},
  };
  // The explicit length 13 keeps the NUL, where a plain literal would end at "post "; with the 'x'
  // bytes the copy must carry 70013 bytes unchanged.
  const std::string bytes = std::string("post \0 text\r\n", 13) + std::string(70000, 'x');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir source;
    TTempDir target;
    WriteBytes(source / "C_000001.txt", bytes);
    if (c.targetExists)
      WriteBytes(target / "C_000001.txt", "old");
    EXPECT_EQ(CopyRegularFile(source / "C_000001.txt", target / "C_000001.txt", c.replace),
              c.copied);
    EXPECT_EQ(ReadBytes(target / "C_000001.txt"), c.copied ? bytes : "old");
    // Listing the whole folder shows a helper file left under another name.
    EXPECT_EQ(FolderNames(target.Path()), std::vector<std::string>{"C_000001.txt"});
  }
}

TEST(CopyRegularFileTest, CopyHasTheModeOfANewFile) {
  TTempDir dir;
  WriteBytes(dir / "from.txt", "text");
  ::chmod((dir / "from.txt").c_str(), 0600);
  // The mask belongs to the whole process, so it is set here and put back before the assertion
  // that can end the test. A new file asked for with 0666 gets 0666 & ~022 = 0644; the source's
  // own mode would show as 0600.
  const mode_t mask = ::umask(022);
  EXPECT_TRUE(CopyRegularFile(dir / "from.txt", dir / "to.txt", false));
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat((dir / "to.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(CopyRegularFileTest, RefusesWhatIsNoRegularFile) {
  TTempDir dir;
  WriteBytes(dir / "real.txt", "text");
  // The link leads to a real file, so following it would succeed; the refusal has to come from
  // looking at the link itself.
  ASSERT_EQ(::symlink((dir / "real.txt").c_str(), (dir / "link.txt").c_str()), 0);
  EXPECT_FALSE(CopyRegularFile(dir / "link.txt", dir / "copy.txt", false));
  EXPECT_FALSE(CopyRegularFile(dir / "missing.txt", dir / "copy.txt", false));
  EXPECT_FALSE(CopyRegularFile(dir / "real.txt", dir / "no-folder/copy.txt", false));
  EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"link.txt", "real.txt"}));
}

// A name is found in the folder as read, exactly or in another letter case, and only as a
// regular file when one is asked for: a link, a folder or a pipe of that name is none.
TEST(SourceFolderTest, FindsEntriesAndTellsRegularFiles) {
  TTempDir dir;
  WriteBytes(dir / "TIP_0001.TXT", "a");
  WriteBytes(dir / "tip_0002.txt", "b");
  ASSERT_EQ(::symlink((dir / "tip_0002.txt").c_str(), (dir / "tip_0003.txt").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "tip_0004.txt").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((dir / "tip_0005.txt").c_str(), 0644), 0);
  const TSourceFolder folder(dir.Path() + "/");
  const struct {
    const char* name;
    const char* found;    // the entry Find gives; "" none
    const char* regular;  // the entry FindRegularFile gives; "" none
  } cases[] = {
      {"tip_0001.txt", "TIP_0001.TXT", "TIP_0001.TXT"},
      {"tip_0002.txt", "tip_0002.txt", "tip_0002.txt"},
      {"TIP_0002.TXT", "tip_0002.txt", "tip_0002.txt"},
      {"tip_0003.txt", "tip_0003.txt", ""},
      {"tip_0004.txt", "tip_0004.txt", ""},
      {"tip_0005.txt", "tip_0005.txt", ""},
      {"tip_0006.txt", "", ""},
      {"../tip_0002.txt", "", ""},
      {"sub/tip_0002.txt", "", ""},
  };
  // An empty entry stays empty, so "none" is compared with "" and not with the folder's own path.
  const auto path = [&](const std::string& entry) {
    return entry.empty() ? entry : dir.Path() + "/" + entry;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(folder.Find(c.name), path(c.found));
    EXPECT_EQ(folder.FindRegularFile(c.name), path(c.regular));
  }
}

}  // namespace
}  // namespace brindle

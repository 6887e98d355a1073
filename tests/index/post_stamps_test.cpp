// The stamps of a folder's post files, as the search index compares them: the same as one stat
// of each file, whichever way the folder is read.
#include "index/post_stamps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace brindle {
namespace {

using test::WriteBytes;

// A small folder is stated by one thread; a large one by two, from chunks handed on while the
// folder is still read (the counts around where the second thread starts, and past a chunk).
class PostStamps : public testing::TestWithParam<int> {};

TEST_P(PostStamps, FolderStampsAreThoseOfEachFile) {
  test::TTempDir folder;
  // Names with odd bytes among the plain ones.
  std::vector<std::string> posts;
  for (int n = 0; n < GetParam(); ++n)
    posts.push_back("C_" + std::to_string(100000 + n));
  posts.push_back("esc\x1b name");
  posts.push_back("\xb0\xa1 gbk");
  posts.push_back("linked");
  for (const std::string& post : posts) {
    if (post != "linked")
      WriteBytes(folder / (post + ".txt"), "text of " + post);
  }
  ASSERT_EQ(::symlink((folder / "C_100000.txt").c_str(), (folder / "linked.txt").c_str()), 0);
  // Not posts: the topic list, another extension, a folder, a link to nothing.
  WriteBytes(folder / "Index.txt", "C_100000 : First\r\n");
  WriteBytes(folder / "note.doc", "not a post");
  ASSERT_EQ(::mkdir((folder / "folder.txt").c_str(), 0755), 0);
  ASSERT_EQ(::symlink((folder / "missing.txt").c_str(), (folder / "dangling.txt").c_str()), 0);

  const std::optional<TNamedStamps> stamps = ReadFolderStamps(folder.Path());
  ASSERT_TRUE(stamps);
  std::sort(posts.begin(), posts.end());
  ASSERT_EQ(stamps->size(), posts.size());
  for (size_t i = 0; i < posts.size(); ++i) {
    EXPECT_EQ((*stamps)[i].first, posts[i]);
    const std::optional<TPostStamp> own = ReadFileStamp(folder / (posts[i] + ".txt"));
    ASSERT_TRUE(own) << posts[i];
    EXPECT_EQ((*stamps)[i].second, *own) << posts[i];
  }
  EXPECT_FALSE(ReadFolderStamps(folder / "no such folder/"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PostStamps, testing::Values(1, 300, 4092, 4093, 9001));

}  // namespace
}  // namespace brindle

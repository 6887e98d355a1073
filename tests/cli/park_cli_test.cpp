/*
 * Runs the park command of brindle-cli in a separate process and checks its exit status, its
 * messages and the group file it leaves behind. Each test fills a fresh temporary home with a
 * chosen number of posts, because parking depends on that number. Success is proved by a second
 * process that reads a post back, and refusals by the absence of the Packed mark.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/run_cli.h"
#include "support/temp_dir.h"
#include "util/strtools.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::RunProgram;
using test::TTempDir;
using test::WriteBytes;

// A home folder whose group "Big" holds `count` posts.
void MakeHome(const TTempDir& home, int count) {
  WriteBytes(home / "Brindle.ini", "[Big]\r\nFolder=Big\r\n");
  std::string index;
  // Counting down puts the highest number on top of the index: for 100 posts it runs from C_000100
  // to C_000001.
  for (int number = count; number >= 1; --number) {
    const std::string name = "C_" + ZeroPad(std::to_string(number), 6);
    index += name + " : Post " + std::to_string(number) + "\r\n";
    WriteBytes(home / ("Big/" + name + ".txt"), "Body of " + name + "\r\n");
  }
  WriteBytes(home / "Big/Index.txt", index);
}

TEST(ParkCliTest, ParksWithYesAndServesThePostsFromTheLibrary) {
  TTempDir home;
  // 100 is the smallest number that can be parked; 99 is refused in the next test.
  MakeHome(home, 100);
  const auto parked = RunProgram(BRINDLE_CLI_PATH, {"--home", home.Path(), "--yes", "park"});
  EXPECT_EQ(parked.status, 0) << parked.err;
  EXPECT_EQ(parked.out, "");
  EXPECT_NE(
      parked.err.find("question: Are you sure to park this group?\n  The group becomes read-only; "
                      "its post files stay in its folder beside the library. -> yes\n"
                      "status: 100/100\n"
                      "status: Parking done, total: 100 \n"
                      "info: Parking done, total: 100 \n"
                      "info: This group has been parked sucessfully.\n"),
      std::string::npos)
      << parked.err;
  EXPECT_NE(ReadBytes(home / "Brindle.ini").find("Packed=On\r\nPackedFile=Big\r\n"),
            std::string::npos);

  // A new process knows of the parking through the files alone. The name is typed with a small c
  // and still finds C_000042.
  const auto read = RunProgram(BRINDLE_CLI_PATH, {"--home", home.Path(), "read", "c_000042"});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "Body of C_000042\r\n");
}

TEST(ParkCliTest, RefusalsExitWithStatusOne) {
  struct TCase {
    const char* what;
    int posts;
    bool yes;
    const char* event;
  };
  // Each case fails for one reason: 99 posts with the question answered yes, then enough posts
  // without --yes, where the question counts as answered no.
  for (const TCase& c :
       {TCase{"too few posts", 99, true,
              "info: Less than 100 posts in this group, needn't park.\n"},
        TCase{"question answered No", 100, false,
              "question: Are you sure to park this group?\n  The group becomes read-only; its post "
              "files stay in its folder beside the library. -> no\n"}}) {
    SCOPED_TRACE(c.what);
    TTempDir home;
    MakeHome(home, c.posts);
    std::vector<std::string> args = {"--home", home.Path(), "park"};
    if (c.yes)
      args.insert(args.begin(), "--yes");
    const auto run = RunProgram(BRINDLE_CLI_PATH, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.event), std::string::npos) << run.err;
    // A refused run must not mark the group as parked.
    EXPECT_EQ(ReadBytes(home / "Brindle.ini").find("Packed=On"), std::string::npos);
  }
}

TEST(ParkCliTest, ArgumentsAreAUsageError) {
  TTempDir home;
  MakeHome(home, 1);
  // One post would be too few and end with status 1, so status 2 shows that the extra argument is
  // caught first.
  EXPECT_EQ(RunProgram(BRINDLE_CLI_PATH, {"--home", home.Path(), "park", "extra"}).status, 2);
}

}  // namespace
}  // namespace brindle

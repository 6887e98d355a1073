// A long operation of another process holds the knowledge base: each writing command of
// brindle-cli started meanwhile waits its turn, then fails with an error line that says why,
// and leaves every file as it was. Reading commands go on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "catalogue/write_lock.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"
#include "util/files.h"
#include "util/folder_lock.h"
#include "util/lock_holder.h"
#include "util/strtools.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::RunProgram;
using test::TCliRun;
using test::TTempDir;
using test::WriteBytes;

// A knowledge base whose group "Big" holds 120 posts, enough to park.
void MakeHome(const TTempDir& home) {
  WriteBytes(home / "Brindle.ini", "[Big]\r\nFolder=Big\r\n");
  std::string index;
  for (int number = 120; number >= 1; --number) {
    const std::string name = "C_" + ZeroPad(std::to_string(number), 6);
    index += name + " : Post " + std::to_string(number) + "\r\n";
    WriteBytes(home / ("Big/" + name + ".txt"), "Body of " + name + "\r\n");
  }
  WriteBytes(home / "Big/Index.txt", index);
}

TEST(BusyCliTest, WritersFailWithAReasonWhileAnotherProcessHoldsTheKnowledgeBase) {
  TTempDir home;
  MakeHome(home);
  TTempDir source;
  WriteBytes(source / "index.txt", "7 : Seven\r\n");
  WriteBytes(source / "7.txt", "Imported text.\r\n");
  const std::string groups = ReadBytes(home / "Brindle.ini");
  const std::string index = ReadBytes(home / "Big/Index.txt");

  const std::vector<std::vector<std::string>> writers = {
      {"--yes", "park"},
      {"import", source.Path()},
      {"new-post", "--title", "A new post", "-"},
      {"add-group", "Other", "Other"},
  };
  std::vector<std::future<TCliRun>> runs;
  {
    // What a parking in another process holds while it writes the library.
    const TFolderLock held(home.Path(), std::chrono::milliseconds(0), kParkingPurpose);
    for (const auto& command : writers) {
      std::vector<std::string> args = {"--home", home.Path()};
      args.insert(args.end(), command.begin(), command.end());
      runs.push_back(std::async(std::launch::async, [args] {
        return RunProgram(BRINDLE_CLI_PATH, args, "Some text.\r\n");
      }));
    }
    const TCliRun reader = RunProgram(BRINDLE_CLI_PATH, {"--home", home.Path(), "topics"});
    EXPECT_EQ(reader.status, 0) << reader.err;
    EXPECT_NE(reader.out.find("Post 120"), std::string::npos);
    for (auto& run : runs)
      run.wait();
  }
  for (size_t i = 0; i < writers.size(); ++i) {
    SCOPED_TRACE(writers[i].back());
    const TCliRun run = runs[i].get();
    EXPECT_EQ(run.status, 1) << run.err;
    // The error names the holder, this test's process.
    EXPECT_NE(
        run.err.find("error: Another program (process " + std::to_string(::getpid()) + " of user " +
                     UserName(::getuid()) + ") is parking a group of the knowledge base " +
                     home.Path() + "; try again when it has finished."),
        std::string::npos)
        << run.err;
  }
  EXPECT_EQ(ReadBytes(home / "Brindle.ini"), groups);
  EXPECT_EQ(ReadBytes(home / "Big/Index.txt"), index);
  EXPECT_FALSE(PathExists(home / "Big/C_000121.txt"));
}

}  // namespace
}  // namespace brindle

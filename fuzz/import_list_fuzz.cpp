// Imports from a source folder whose index.txt is arbitrary bytes (beside a few post files,
// one of them outside the folder) into an empty group, through the import of the program.
// Afterwards every entry of the group's Index.txt names a post file of the group, the list
// read back from disk equals the list in memory, and nothing outside the folder was copied.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "catalogue/knowledge_base.h"
#include "fuzz_support.h"
#include "import/folder_import.h"
#include "quiet_frontend.h"
#include "util/files.h"
#include "util/strtools.h"

using brindle::fuzz::Check;
namespace fs = std::filesystem;

namespace {

const std::string& Home() {
  static const std::string home = [] {
    const std::string dir = brindle::fuzz::ScratchDir() + "home/";
    fs::create_directories(dir + "source");
    brindle::fuzz::PutFile(dir + "Brindle.ini", "[Posts]\r\nFolder=Posts\r\n");
    brindle::fuzz::PutFile(dir + "secret.txt", "outside the source folder\r\n");
    for (const char* name : {"tip_0001", "tip_0012", "TIP_0100", "a b", "C_000001"})
      brindle::fuzz::PutFile(dir + "source/" + name + ".txt", std::string("post ") + name);
    return dir;
  }();
  return home;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view indexText(reinterpret_cast<const char*>(data), size);
  const std::string home = Home();
  fs::remove_all(home + "Posts");
  fs::create_directories(home + "Posts");
  brindle::fuzz::PutFile(home + "source/index.txt", indexText);

  brindle::SetProgramFolder(home);
  brindle::bench::TQuietFrontEnd frontEnd;
  brindle::TKnowledgeBase kb(frontEnd);
  kb.Start(1);
  brindle::TImportLogLines log;
  const brindle::TImportCounts counts =
      brindle::ImportPosts(kb, home + "source", brindle::SplitSourceLines(indexText), log);

  const brindle::TTopicEntries& entries = kb.TopicList.Entries();
  Check(counts.imported == entries.Count(), "one entry per imported post");
  for (int i = 0; i < entries.Count(); ++i) {
    const std::string name = brindle::Trim(brindle::CopyBefore(entries.Get(i), ':'));
    const std::string post = home + "Posts/" + name + ".txt";
    Check(fs::is_regular_file(post), "every entry names a post file");
    Check(brindle::ReadFileStr(post) != "outside the source folder\r\n",
          "nothing outside the source folder is imported");
  }
  brindle::TKnowledgeBase reread(frontEnd);
  reread.Start(1);
  Check(reread.TopicList.Entries().GetText() == entries.GetText(), "Index.txt holds the list");
  return 0;
}

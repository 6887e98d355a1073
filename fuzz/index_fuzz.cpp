// Loads arbitrary bytes as a group's Index.txt, shows every row, names the next post, loads
// it a second time in the same list (sorted), then saves the list and loads it again: every
// load gives the same entries (a list survives its own save, whatever the order of its
// lines), and the next post name is never one the list already holds.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/topic_list.h"
#include "catalogue/write_lock.h"
#include "fuzz_support.h"
#include "quiet_frontend.h"

using brindle::fuzz::Check;

namespace {

std::vector<std::string> Entries(const brindle::TTopicList& topics) {
  std::vector<std::string> entries;
  for (int row = 0; row < topics.ViewRowCount(); ++row) {
    const auto shown = topics.TopicViewData(row);
    Check(shown.has_value(), "every row of the whole list shows");
    entries.push_back(std::string(shown->PostName) + "\n" + std::string(shown->Title));
  }
  return entries;
}

std::vector<std::string> Sorted(std::vector<std::string> entries) {
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = brindle::fuzz::ScratchDir() + "group/";
  static const bool made = [&] {
    std::filesystem::create_directories(folder);
    return true;
  }();
  (void)made;
  brindle::fuzz::PutFile(folder + "Index.txt",
                         std::string_view(reinterpret_cast<const char*>(data), size));

  brindle::bench::TQuietFrontEnd frontEnd;
  brindle::TTopicList topics(frontEnd);
  topics.LoadFromIndexFile(folder);
  const std::vector<std::string> first = Entries(topics);
  const std::string next = topics.NextPostName();
  Check(!next.empty() && topics.FindPostName(next) < 0, "the next post name is free");

  const std::vector<std::string> loaded = Sorted(first);
  // A second load of the run takes the lines in sorted order, not the file's.
  topics.LoadFromIndexFile(folder);
  Check(Sorted(Entries(topics)) == loaded, "a second load gives the same entries");

  brindle::TWriteLocks locks;
  topics.SaveTopicIndex(locks.Acquire(folder, frontEnd, std::chrono::milliseconds(0)));
  brindle::TTopicList again(frontEnd);
  again.LoadFromIndexFile(folder);
  Check(Sorted(Entries(again)) == loaded, "a saved list loads with the same entries");
  return 0;
}

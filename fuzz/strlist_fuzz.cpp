// Feeds arbitrary bytes to the string list's text and file loaders under every flag setting,
// then checks the list's own promises: lines never keep their breaks, text round trips, a
// sorted list is in order and finds each of its items, and NoDuplicates holds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "util/strlist.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

void ConfigureFrom(brindle::TStrList& list, uint8_t flags, char separator) {
  list.Sorted = (flags & 1) != 0;
  list.Ascending = (flags & 2) != 0;
  list.NoDuplicates = (flags & 4) != 0;
  list.KeyCompare = (flags & 8) != 0;
  list.CaseSensitive = (flags & 16) != 0;
  list.KeySeparator = separator;
}

// Expects an order that already holds, so callers run it after Sort or on a list whose Sorted flag
// is set. Find may land on any of several equal items, so the item it found is compared rather
// than its index.
void CheckSortedAndSearchable(const brindle::TStrList& list) {
  for (int i = 1; i < list.Count(); ++i) {
    const int c = list.Compare(list.Get(i - 1), list.Get(i));
    Check(list.Ascending ? c <= 0 : c >= 0, "sorted order");
  }
  for (int i = 0; i < list.Count(); ++i) {
    int index = -1;
    Check(list.Find(list.Get(i), index), "Find of an item");
    Check(list.Compare(list.Get(index), list.Get(i)) == 0, "Find gives an equal item");
    // The check runs for each item, so the first of a run of equals sets the limit: in a, b, b the
    // item at 1 demands a position of at most 1, ahead of both b's.
    Check(list.FindInsertPos(list.Get(i)) <= i, "insert position before equals");
    // Prefixes keep the order of whole strings, but not of trimmed keys.
    if (!list.KeyCompare && !list.Get(i).empty()) {
      Check(list.FindPrefix(list.Get(i), index), "FindPrefix of an item");
    }
  }
}

void CheckNoDuplicates(const brindle::TStrList& list) {
  if (!list.NoDuplicates)
    return;
  for (int i = 0; i < list.Count(); ++i) {
    // Each item is compared with at most the 63 after it, which keeps a long list from costing
    // quadratic time.
    for (int j = i + 1; j < list.Count() && j < i + 64; ++j) {
      Check(list.Compare(list.Get(i), list.Get(j)) != 0, "NoDuplicates");
    }
  }
}

std::string TempFilePath() {
  // The process id keeps fuzzers running side by side from overwriting each other's file.
  return "/tmp/brindle-strlist-fuzz-" + std::to_string(::getpid()) + ".txt";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  // Bits 0 to 4 set the list's flags and bit 5 skips comments: 35 (32 + 2 + 1) gives a sorted,
  // ascending list without comment lines.
  const uint8_t flags = data[0];
  const char separator = static_cast<char>(data[1]);
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  const bool skipComments = (flags & 32) != 0;

  brindle::TStrList fromText;
  ConfigureFrom(fromText, flags, separator);
  fromText.SetText(text, skipComments);
  for (int i = 0; i < fromText.Count(); ++i) {
    const std::string& item = fromText.Get(i);
    Check(!item.empty(), "AddText adds no empty line");
    Check(item.find_first_of("\r\n") == std::string::npos, "AddText line without breaks");
    Check(!(skipComments && item[0] == ';'), "AddText skips comments");
  }
  brindle::TStrList again;
  again.SetText(fromText.GetText());
  Check(again.GetText() == fromText.GetText(), "GetText/SetText round trip");

  // Sorted explicitly, so order and searching are tested here even when the Sorted flag is off.
  fromText.Sort();
  CheckSortedAndSearchable(fromText);

  brindle::TStrList added;
  ConfigureFrom(added, flags, separator);
  added.AddText(text, skipComments);
  if (added.Sorted)
    CheckSortedAndSearchable(added);
  CheckNoDuplicates(added);
  while (added.Count() > 0) {
    // Count / 2 is a valid index for any count above zero: five items lose index 2, then 2, 1, 1
    // and 0.
    added.Delete(added.Count() / 2);
    Check(added.Count() <= added.Capacity(), "Count <= Capacity");
  }

  static const std::string path = TempFilePath();
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  brindle::TStrList loaded;
  ConfigureFrom(loaded, flags, separator);
  loaded.LoadFromFile(path);
  brindle::TStrBasic raw;
  raw.LoadRawFromFile(path, skipComments);
  // The casts give both addresses the one pointer type that the braced list needs.
  for (const brindle::TStrList* list :
       {static_cast<brindle::TStrList*>(&loaded), static_cast<brindle::TStrList*>(&raw)}) {
    for (int i = 0; i < list->Count(); ++i) {
      const std::string& item = list->Get(i);
      Check(item.find_first_of("\r\n\x1a") == std::string::npos, "file line without breaks");
    }
  }
  if (loaded.Sorted)
    CheckSortedAndSearchable(loaded);
  CheckNoDuplicates(loaded);
  return 0;
}

// Opens a library file pair made of arbitrary bytes (the input carries the ".Idx" file, then
// the ".Lib" file; the first byte chooses plain or scrambled records) and reads every post by
// position and by name, as a parked group's list and post window would. A record that does
// not decode may raise the decompression error; nothing else may go wrong, and a post is
// never longer than what its index line and the data file allow.
#include <string>
#include <string_view>

#include "catalogue/topic_list.h"
#include "fuzz_support.h"
#include "library/biglib.h"
#include "quiet_frontend.h"
#include "util/compression.h"
#include "util/strtools.h"

using brindle::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const bool scrambleRecords = (data[0] & 1) != 0;
  input.remove_prefix(1);
  const std::string_view indexFile = brindle::fuzz::TakePart(input);
  const std::string folder = brindle::fuzz::ScratchDir();
  brindle::fuzz::PutFile(folder + "lib.Idx", indexFile);
  brindle::fuzz::PutFile(folder + "lib.Lib", input);

  brindle::TBigLib library;
  library.ScrambleRecords = scrambleRecords;
  library.IndexFileName = folder + "lib.Idx";
  library.DataFileName = folder + "lib.Lib";
  library.Open();
  Check(library.Opened(), "a library pair opens");

  brindle::bench::TQuietFrontEnd frontEnd;
  brindle::TTopicList topics(frontEnd);
  topics.LoadFromLibraryIndex(library.Index, folder);
  for (int row = 0; row < topics.ViewRowCount() && row < 256; ++row)
    topics.TopicViewData(row);

  for (int i = 0; i < library.Count() && i < 256; ++i) {
    try {
      const std::string post = library.ReadByIndex(i);
      if (!scrambleRecords)
        Check(post.size() <= input.size(), "a plain post lies inside the data file");
      const std::string name = brindle::Trim(brindle::CopyBefore(library.Index.Get(i), '*'));
      library.ReadByName(name);
    } catch (const brindle::EDecompressError&) {
      Check(scrambleRecords, "plain records never decompress");
    }
  }
  library.Close();
  return 0;
}

// Reads arbitrary bytes as each ini and list file of the program folder: as an ini file
// section by section, as the groups file, as Setting.ini and as the upload record. Then
// writes one value into the ini file and reads the file again: the value reads back as one
// line, and every section that was there is still there, in order.
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/group_catalogue.h"
#include "catalogue/settings.h"
#include "fuzz_support.h"
#include "sharing/upload_record.h"
#include "util/inifile.h"
#include "util/strtools.h"

using brindle::fuzz::Check;

namespace {

bool HasSection(const std::vector<std::string>& sections, std::string_view name) {
  for (const std::string& section : sections) {
    if (brindle::EqualNoCase(brindle::Trim(section), name))
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view value = brindle::fuzz::TakePart(input);
  const std::string path = brindle::fuzz::ScratchDir() + "list.ini";
  brindle::fuzz::PutFile(path, input);

  brindle::TIniFile ini(path);
  const std::vector<std::string> sections = ini.ReadSections();
  for (size_t i = 0; i < sections.size() && i < 64; ++i) {
    Check(ini.SectionExists(sections[i]), "a listed section exists");
    ini.ReadString(sections[i], "Folder");
  }

  brindle::TGroupCatalogue catalogue;
  catalogue.LoadGroups(path);
  Check(catalogue.GroupCount() <= brindle::kMaxGroups, "at most the group limit");

  brindle::TSettings settings;
  brindle::LoadSettings(path, settings);

  brindle::TUploadRecord record(path);
  record.Contains("group", "tip_0001");

  ini.WriteString("Fuzz", "Key", value);
  ini.Save();
  const brindle::TIniFile again(path);
  Check(again.ReadString("Fuzz", "Key") == brindle::Trim(brindle::ListLine(value)),
        "a written value reads back");
  std::vector<std::string> expected = sections;
  if (!HasSection(sections, "Fuzz"))
    expected.push_back("Fuzz");
  Check(again.ReadSections() == expected, "sections survive a write");
  return 0;
}

// The bridge between code-page bytes and the windows' texts: arbitrary bytes shown and saved
// again come back byte for byte, and an arbitrary typed text (UTF-16) settles after one save:
// saving what its bytes show gives the same bytes.
#include <QString>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "ui/text_bridge.h"

using brindle::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Check(brindle::ui::TextToBytes(brindle::ui::BytesToText(bytes)) == bytes,
        "bytes shown and saved come back");

  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * 2);
  const QString typed = QString::fromStdU16String(units);
  const std::string saved = brindle::ui::TextToBytes(typed);
  Check(brindle::ui::TextToBytes(brindle::ui::BytesToText(saved)) == saved,
        "a saved text saves again unchanged");
  return 0;
}

// The bridge between code-page bytes and the windows' texts: arbitrary bytes shown and saved
// again come back byte for byte, and an arbitrary typed text (UTF-16) settles after one save:
// saving what its bytes show gives the same bytes. The input is also read as a text rich in
// GB18030's four-byte form (lead byte, digit, lead byte, digit), whole, cut short or stray:
// each whole one that decodes shows as its one character, and every byte comes back.
#include <QList>
#include <QString>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "ui/text_bridge.h"
#include "util/codepage.h"

using brindle::fuzz::Check;

namespace {

// Each input byte picks a lead byte, a digit or one byte of another kind.
std::string FourByteRich(std::string_view input) {
  static constexpr char kOthers[] = {'a', '\r', '\n', '\x80', '\xFF', '\x40', '\xA1', '\0'};
  std::string text;
  for (const char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte % 4 < 2) {
      text += static_cast<char>(0x81 + (byte / 4) % 126);
    } else if (byte % 4 == 2) {
      text += static_cast<char>('0' + (byte / 4) % 10);
    } else {
      text += kOthers[(byte / 4) % sizeof kOthers];
    }
  }
  return text;
}

void CheckRoundTrip(std::string_view bytes) {
  Check(brindle::ui::TextToBytes(brindle::ui::BytesToText(bytes)) == bytes,
        "bytes shown and saved come back");
}

// Every four-byte character that decodes is one character of the shown text.
void CheckFourByteCharacters(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = brindle::CharLength(bytes, at);
    if (length == 4) {
      const std::string_view character = bytes.substr(at, 4);
      size_t invalid = 0;
      const QString decoded = QString::fromStdString(brindle::ToUtf8(character, &invalid));
      // U+F780..U+F7FF stand for single bytes in the shown text: those show byte by byte.
      const bool carrier =
          decoded.size() == 1 && decoded[0].unicode() >= 0xF780 && decoded[0].unicode() <= 0xF7FF;
      if (invalid == 0 && !carrier) {
        Check(decoded.toUcs4().size() == 1 && brindle::ui::BytesToText(character) == decoded,
              "a four-byte character shows as one character");
      }
    }
    at += length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckRoundTrip(bytes);
  const std::string fourByteRich = FourByteRich(bytes);
  CheckRoundTrip(fourByteRich);
  CheckFourByteCharacters(fourByteRich);

  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * 2);
  const QString typed = QString::fromStdU16String(units);
  const std::string saved = brindle::ui::TextToBytes(typed);
  Check(brindle::ui::TextToBytes(brindle::ui::BytesToText(saved)) == saved,
        "a saved text saves again unchanged");
  return 0;
}

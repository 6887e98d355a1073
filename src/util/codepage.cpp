#include "util/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "util/strtools.h"

namespace brindle {
namespace {

using TLeadTable = std::array<bool, 256>;

// The code page's name upper-case without "-" and "_", as the tables below compare it.
std::string CodePageKey(const std::string& codePage) {
  std::string key;
  for (const char c : codePage) {
    if (c != '-' && c != '_')
      key += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return key;
}

// Lead-byte ranges of the double-byte code pages.
TLeadTable LeadTableFor(const std::string& codePage) {
  const std::string key = CodePageKey(codePage);
  TLeadTable table{};
  auto mark = [&table](int first, int last) {
    for (int b = first; b <= last; ++b)
      table[static_cast<size_t>(b)] = true;
  };
  if (key == "GBK" || key == "CP936" || key == "GB2312" || key == "EUCCN" || key == "GB18030" ||
      key == "BIG5" || key == "CP950" || key == "BIG5HKSCS" || key == "CP949" || key == "UHC" ||
      key == "EUCKR") {
    mark(0x81, 0xFE);
  } else if (key == "SHIFTJIS" || key == "SJIS" || key == "CP932" || key == "MSKANJI") {
    mark(0x81, 0x9F);
    mark(0xE0, 0xFC);
  }
  return table;
}

// Whether the code page is GB18030, the one with the four-byte form.
bool HasFourByteFormFor(const std::string& codePage) {
  return CodePageKey(codePage) == "GB18030";
}

struct TCodePageState {
  std::string name = kDefaultCodePage;
  TLeadTable leads = LeadTableFor(kDefaultCodePage);
  bool fourByteForm = HasFourByteFormFor(kDefaultCodePage);
};

TCodePageState& State() {
  static TCodePageState state;
  return state;
}

// One iconv conversion descriptor, closed on scope exit.
class TIconv {
 public:
  TIconv(const char* to, const std::string& from) : cd_(iconv_open(to, from.c_str())) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error("Code page conversion from " + from + " to " + to +
                               " is not available");
    }
  }
  ~TIconv() { iconv_close(cd_); }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;

  // Converts `in` completely. On a sequence iconv refuses, `onBad` is called with the
  // remaining input; it appends its replacement to `out` and returns how many input bytes
  // to skip (at least 1).
  template <typename TOnBad>
  std::string Convert(std::string_view in, TOnBad onBad) {
    std::string out;
    out.reserve(in.size() * 3 / 2 + 16);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char buffer[4096];
    while (inLeft > 0) {
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      const size_t done = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<size_t>(outPtr - buffer));
      if (done != static_cast<size_t>(-1) || errno == E2BIG)
        continue;
      // EILSEQ (invalid or unconvertible) or EINVAL (incomplete at the end).
      const size_t skip = onBad(std::string_view(inPtr, inLeft), out);
      inPtr += skip;
      inLeft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it is not one.
size_t Utf8SequenceLength(std::string_view s) {
  const auto byte = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char first = byte(0);
  size_t length = 0;
  // The allowed range of the second byte; it narrows after E0, ED, F0 and F4.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (first < 0x80)
    return 1;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    low = first == 0xE0 ? 0xA0 : 0x80;
    high = first == 0xED ? 0x9F : 0xBF;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    low = first == 0xF0 ? 0x90 : 0x80;
    high = first == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (s.size() < length || byte(1) < low || byte(1) > high)
    return 0;
  for (size_t i = 2; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80)
      return 0;
  }
  return length;
}

// The code point of the well-formed UTF-8 sequence of `length` bytes at the start of `s`.
char32_t Utf8CodePoint(std::string_view s, size_t length) {
  static constexpr unsigned char kFirstMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t point = static_cast<unsigned char>(s[0]) & kFirstMask[length];
  for (size_t i = 1; i < length; ++i)
    point = (point << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return point;
}

// Converts UTF-8 to `charset`; a character `charset` cannot hold, and any byte that is not
// valid UTF-8, becomes "?".
std::string Utf8ToCharset(std::string_view text, const std::string& charset, size_t* invalidCount) {
  size_t invalid = 0;
  std::string out = TIconv(charset.c_str(), "UTF-8")
                        .Convert(text, [&invalid](std::string_view rest, std::string& converted) {
                          converted += '?';
                          ++invalid;
                          return std::max<size_t>(1, Utf8SequenceLength(rest));
                        });
  if (invalidCount != nullptr)
    *invalidCount = invalid;
  return out;
}

}  // namespace

const std::string& CodePage() {
  return State().name;
}

void SetCodePage(std::string name) {
  State().leads = LeadTableFor(name);
  State().fourByteForm = HasFourByteFormFor(name);
  State().name = std::move(name);
}

bool IsDoubleByteCodePage() {
  return State().leads[0x81];
}

bool HasFourByteForm() {
  return State().fourByteForm;
}

namespace {

size_t CharLengthIn(const TCodePageState& state, std::string_view text, size_t pos) {
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto isDigit = [&byte](size_t i) { return byte(i) >= '0' && byte(i) <= '9'; };
  if (!state.leads[byte(pos)] || pos + 1 >= text.size())
    return 1;
  if (state.fourByteForm && isDigit(pos + 1) && pos + 3 < text.size() &&
      state.leads[byte(pos + 2)] && isDigit(pos + 3)) {
    return 4;
  }
  return 2;
}

}  // namespace

size_t CharLength(std::string_view text, size_t pos) {
  return CharLengthIn(State(), text, pos);
}

std::vector<size_t> FourByteCharStarts(std::string_view text) {
  std::vector<size_t> starts;
  const TCodePageState& state = State();
  if (!state.fourByteForm)
    return starts;
  // Every lead byte has its high bit set: eight bytes without one are eight characters.
  const auto plainEight = [&text](size_t i) {
    uint64_t eight = 0;
    std::memcpy(&eight, text.data() + i, sizeof eight);
    return (eight & 0x8080808080808080ull) == 0;
  };
  const bool leadsAreHigh =
      std::none_of(state.leads.begin(), state.leads.begin() + 128, [](bool b) { return b; });
  for (size_t i = 0; i < text.size();) {
    if (leadsAreHigh && i + 8 <= text.size() && plainEight(i)) {
      i += 8;
      continue;
    }
    const size_t length = CharLengthIn(state, text, i);
    if (length == 4)
      starts.push_back(i);
    i += length;
  }
  return starts;
}

bool TCharStarts::StartsChar(size_t pos) {
  if (pos >= text_.size())
    return false;
  if (pos < previous_)
    previous_ = next_ = 0;
  if (pos < next_)
    return pos == previous_;
  while (next_ < pos) {
    previous_ = next_;
    next_ += CharLength(text_, next_);
  }
  return next_ == pos;
}

std::string ToUtf8(std::string_view bytes, size_t* invalidCount) {
  size_t invalid = 0;
  std::string out = TIconv("UTF-8", CodePage())
                        .Convert(bytes, [&invalid](std::string_view, std::string& converted) {
                          converted += "\xEF\xBF\xBD";
                          ++invalid;
                          return size_t{1};
                        });
  if (invalidCount != nullptr)
    *invalidCount = invalid;
  return out;
}

std::string FromUtf8(std::string_view text, size_t* invalidCount) {
  return Utf8ToCharset(text, CodePage(), invalidCount);
}

std::string ToCharset(std::string_view bytes, const std::string& charset) {
  const std::string utf8 = ToUtf8(bytes);
  return charset == "UTF-8" ? utf8 : Utf8ToCharset(utf8, charset, nullptr);
}

std::vector<char32_t> CharactersNotKept(std::string_view text) {
  std::vector<char32_t> characters;
  TIconv(CodePage().c_str(), "UTF-8")
      .Convert(text, [&characters](std::string_view rest, std::string&) {
        const size_t length = Utf8SequenceLength(rest);
        if (length == 0)
          return size_t{1};
        const char32_t point = Utf8CodePoint(rest, length);
        if (std::find(characters.begin(), characters.end(), point) == characters.end())
          characters.push_back(point);
        return length;
      });
  return characters;
}

std::string CodePointList(const std::vector<char32_t>& characters) {
  std::string list;
  for (const char32_t point : characters) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(point));
    AppendSeparated(list, text);
  }
  return list;
}

std::string ConvertCharset(std::string_view text, const std::string& from, const std::string& to) {
  TIconv toUtf8("UTF-8", from);
  return TIconv(to.c_str(), from).Convert(text, [&toUtf8](std::string_view rest, std::string& out) {
    // A whole character of `from` that `to` lacks becomes "?"; anything else is not a
    // character of `from` and keeps its byte.
    for (size_t length = 1; length <= std::min<size_t>(4, rest.size()); ++length) {
      bool whole = true;
      toUtf8.Convert(rest.substr(0, length), [&whole](std::string_view, std::string&) {
        whole = false;
        return size_t{1};
      });
      if (whole) {
        out += '?';
        return length;
      }
    }
    out += rest[0];
    return size_t{1};
  });
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const size_t length = Utf8SequenceLength(text);
    if (length == 0)
      return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace brindle

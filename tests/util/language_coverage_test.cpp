// Every fixed text that the program translates must be in both shipped language files:
// English.lng for the Chinese texts, Chinese.lng for the English ones. The texts are found
// in the sources, as the literals handed to the translating calls.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "util/codepage.h"
#include "util/language_file.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;

// BRINDLE_SOURCE_DIR must be defined by the build. The sources and language files are read when
// the tests run, so the tree must still be there then.
const fs::path kSourceDir = fs::path(BRINDLE_SOURCE_DIR) / "src";
const fs::path kLanguageDir = fs::path(BRINDLE_SOURCE_DIR) / "lang";

// The calls whose string-literal argument is a fixed text to translate.
constexpr const char* kTranslatingCalls[] = {"Tr", "TrFormat", "TranslateText", "FixedText",
                                             "ReportError"};

bool IsIdentifierChar(char c) {
  // The cast matters for UTF-8 bytes above 127: where char is signed they are negative, and
  // isalnum is undefined for such values.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

void SkipBlanks(std::string_view s, size_t& i) {
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
    ++i;
}

// Reads the adjacent string literals starting at s[i] (a '"'), decoding the escapes.
std::string ReadLiterals(std::string_view s, size_t& i) {
  std::string out;
  // Each round takes one literal and the blanks after it, so neighbours are joined as the compiler
  // joins them: "Total %d " and "topics." on the next line become "Total %d topics.".
  while (i < s.size() && s[i] == '"') {
    for (++i; i < s.size() && s[i] != '"'; ++i) {
      if (s[i] != '\\') {
        out += s[i];
        continue;
      }
      const char e = s[++i];
      if (e == 'r') {
        out += '\r';
      } else if (e == 'n') {
        out += '\n';
      } else if (e == 't') {
        out += '\t';
      } else if (e == 'x') {
        // Here i stands on the 'x'. For \xE6 the two digits "E6" give the byte 0xE6, and moving i
        // by two leaves it on the last digit, which the loop then steps over.
        out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
        i += 2;
      } else {
        // An escaped quote or backslash stands for itself. As it is consumed here, an escaped
        // quote does not end the literal.
        out += e;
      }
    }
    ++i;
    SkipBlanks(s, i);
  }
  return out;
}

// The literal texts handed to the translating calls in one source text (UTF-8).
std::vector<std::string> FixedTextsIn(std::string_view source) {
  std::vector<std::string> texts;
  for (const char* call : kTranslatingCalls) {
    // The bracket is part of the search text, so looking for "Tr(" does not stop at "TrFormat(".
    const std::string opening = std::string(call) + "(";
    for (size_t at = source.find(opening); at != std::string_view::npos;
         at = source.find(opening, at + 1)) {
      // Rejects a name that merely ends like a call, such as "MyTr(", but accepts "frontEnd.Tr("
      // because a dot is no identifier character.
      if (at > 0 && IsIdentifierChar(source[at - 1]))
        continue;
      size_t i = at + opening.size();
      SkipBlanks(source, i);
      if (source.substr(i).starts_with("FromUtf8(")) {
        i += 9;
        SkipBlanks(source, i);
        if (source.substr(i).starts_with("FixedText("))  // counted as its own call
          continue;
      }
      // A call with a variable or another expression as its argument has no literal to collect and
      // is passed over.
      if (i < source.size() && source[i] == '"')
        texts.push_back(ReadLiterals(source, i));
    }
  }
  return texts;
}

std::set<std::string> ProgramFixedTexts() {
  // A set, so a text used in several places is checked, and reported, once.
  std::set<std::string> texts;
  for (const auto& entry : fs::recursive_directory_iterator(kSourceDir)) {
    const fs::path& path = entry.path();
    if (path.extension() != ".cpp" && path.extension() != ".h")
      continue;
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    for (std::string& text : FixedTextsIn(content.str()))
      texts.insert(std::move(text));
  }
  return texts;
}

bool HasChinese(std::string_view text) {
  for (const char c : text) {
    // In UTF-8 every byte of a character outside ASCII is 0x80 or more, so one such byte decides.
    // Other non-ASCII characters count as Chinese here too.
    if (static_cast<unsigned char>(c) >= 0x80)
      return true;
  }
  return false;
}

bool HasLetter(std::string_view text) {
  for (const char c : text) {
    if (std::isalpha(static_cast<unsigned char>(c)))
      return true;
  }
  return false;
}

// The %d and %s placeholders of a text, in order.
std::string Placeholders(std::string_view text) {
  std::string out;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '%' && (text[i + 1] == 'd' || text[i + 1] == 's'))
      out += text[i + 1];
    // Skips the character after a '%', so "%%d" gives nothing, while "%d of %s" gives "ds".
    if (text[i] == '%')
      ++i;
  }
  return out;
}

TTranslateEngine Language(const char* name) {
  TTranslateEngine engine;
  EXPECT_TRUE(LoadLanguageFile((kLanguageDir / name).string(), engine)) << name;
  ActivateTranslation(engine);
  return engine;
}

TEST(FixedTextScanner, FindsTheLiteralsOfTheTranslatingCalls) {
  const std::string source =
      "a = frontEnd.Tr(\"Save\");\n"
      "b = kb.FrontEnd().TrFormat(\"Total %d \"\n    \"topics.\", {n});\n"
      "c = Tr(FromUtf8(\"\xE6\x9F\xA5\"));\n"
      "d = FixedText(\"Line\\r\\nbreak \\\"quoted\\\"\");\n"
      "e = MyTr(\"not this\"); f = Tr(variable); g = Tr(FromUtf8(FixedText(\"once\")));\n";
  // The order follows the list of call names and not the source: both texts from Tr come before
  // the one from TrFormat, and those from FixedText come last.
  const std::vector<std::string> expected = {"Save", "\xE6\x9F\xA5", "Total %d topics.",
                                             "Line\r\nbreak \"quoted\"", "once"};
  EXPECT_EQ(FixedTextsIn(source), expected);
}

TEST(LanguageFiles, HoldEveryFixedTextOfTheProgram) {
  const std::set<std::string> texts = ProgramFixedTexts();
  // Without this floor a wrong source folder or a broken scanner would leave the loop with nothing
  // to check, and the test would pass.
  ASSERT_GT(texts.size(), 50u) << "the scanner found too few texts in " << kSourceDir;
  const TTranslateEngine english = Language("English.lng");
  const TTranslateEngine chinese = Language("Chinese.lng");
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find(kLanguageSeparator), std::string::npos)
        << "a fixed text holding the separator cannot be a dictionary key: " << text;
    if (!HasLetter(text) && !HasChinese(text))
      continue;
    const TTranslateEngine& engine = HasChinese(text) ? english : chinese;
    const char* file = HasChinese(text) ? "English.lng" : "Chinese.lng";
    // The scanned texts are UTF-8 but the dictionaries hold code page bytes, so the key is
    // converted before the lookup.
    const std::string key = FromUtf8(text);
    const std::string translated = engine.TranslateText(key);
    // A text that comes back unchanged counts as missing, so an entry that translates a text to
    // itself fails as well.
    EXPECT_NE(translated, key) << file << " lacks: " << text;
    // Order counts as well as number: "%s of %d" for "%d of %s" gives "sd" against "ds", and the
    // arguments would land in the wrong places.
    EXPECT_EQ(Placeholders(translated), Placeholders(key))
        << file << " changes the placeholders of: " << text;
  }
}

TEST(LanguageFiles, AreReadableUtfEightWithOneEntryALine) {
  for (const char* name : {"English.lng", "Chinese.lng"}) {
    std::ifstream file(kLanguageDir / name, std::ios::binary);
    std::string line;
    int number = 0;
    // Shared by the whole file, so a text repeated under a different section header is reported
    // too.
    std::set<std::string> keys;
    const TTranslateEngine engine = Language(name);
    while (std::getline(file, line)) {
      ++number;
      // The file is opened in binary mode, so getline leaves the CR of a CR LF line end in place.
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      if (line.empty() || line.front() == ';' || line.front() == '[')
        continue;
      size_t invalid = 0;
      FromUtf8(line, &invalid);
      EXPECT_EQ(invalid, 0u) << name << ":" << number << " is not UTF-8 the code page can hold";
      const size_t separator = line.find(" * ");
      EXPECT_NE(separator, std::string::npos) << name << ":" << number << " has no \" * \"";
      EXPECT_TRUE(keys.insert(std::string(engine.KeyPart(line))).second)
          << name << ":" << number << " repeats a text";
    }
  }
}

}  // namespace
}  // namespace brindle

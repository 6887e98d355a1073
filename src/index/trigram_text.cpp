#include "index/trigram_text.h"

#include <set>

namespace brindle {
namespace {

void AppendIndexedByte(std::string& out, unsigned char byte) {
  if (byte == 0) {
    out += "\xC4\x80";  // U+0100: a NUL would end the text inside the tokenizer
  } else if (byte < 0x80) {
    out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
  } else {
    out += static_cast<char>(0xC0 | (byte >> 6));
    out += static_cast<char>(0x80 | (byte & 0x3F));
  }
}

}  // namespace

std::string IndexedText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char c : bytes)
    AppendIndexedByte(out, static_cast<unsigned char>(c));
  return out;
}

std::string RequiredTrigramsQuery(const std::vector<std::string>& words) {
  std::set<std::string> trigrams;
  for (const std::string& word : words) {
    for (size_t at = 0; at + 3 <= word.size(); ++at)
      trigrams.insert(word.substr(at, 3));
  }
  std::string query;
  for (const std::string& trigram : trigrams) {
    if (!query.empty())
      query += " AND ";
    // A quoted string of three characters is one trigram token; quotes inside are doubled.
    query += '"';
    for (const char c : IndexedText(trigram))
      query += c == '"' ? std::string("\"\"") : std::string(1, c);
    query += '"';
  }
  return query;
}

}  // namespace brindle

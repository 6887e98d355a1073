/*
 * Looks texts and fonts up by bisection in sorted dictionary lines, then fills placeholders in the
 * result. FindEntry serves both dictionaries, but its callers shape the key: texts are trimmed or
 * given a trailing space, font names go in unchanged. A miss falls back to the source text. Active
 * is consulted only by TranslateText, and through it TranslateFormat; the other lookups work
 * regardless.
 */
#include "util/translate_engine.h"

#include "util/strtools.h"

namespace brindle {

std::string_view TTranslateEngine::KeyPart(std::string_view line) const {
  const size_t at = line.find(Separator);
  return at == std::string_view::npos ? line : line.substr(0, at);
}

std::string_view TTranslateEngine::ValuePart(std::string_view line) const {
  const size_t at = line.find(Separator);
  return at == std::string_view::npos ? line : line.substr(at + 1);
}

TTranslateEngine::TEntry TTranslateEngine::FindEntry(const std::vector<std::string>& dict,
                                                     std::string_view key) const {
  // Signed bounds let hi reach -1, so an empty dictionary ends the loop before any line is read.
  long lo = 0;
  long hi = static_cast<long>(dict.size()) - 1;
  while (lo <= hi) {
    const long mid = (lo + hi) / 2;
    std::string_view k = KeyPart(dict[static_cast<size_t>(mid)]);
    if (TrimKeys)
      k = TrimView(k);
    const int c = CompareStrings(k, key, false);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      // Among duplicate keys, the one the bisection meets first wins, not necessarily the first in
      // the dictionary.
      if (c == 0)
        return {true, static_cast<size_t>(mid)};
    }
  }
  return {};
}

std::string TTranslateEngine::Translate(std::string_view text) const {
  // With Separator '*', "Open" becomes "Open " and matches the line "Open * Apri". The value "
  // Apri" then loses one leading space; any further spaces belong to the translation.
  const std::string key = TrimKeys ? Trim(text) : std::string(text) + ' ';
  const TEntry entry = FindEntry(TextDict, key);
  if (!entry.Found)
    return std::string(text);
  std::string_view value = ValuePart(TextDict[entry.Index]);
  if (TrimKeys)
    value = TrimView(value);
  else if (!value.empty() && value.front() == ' ')
    value.remove_prefix(1);
  return value.empty() ? std::string(text) : std::string(value);
}

std::string TTranslateEngine::TranslateFont(std::string_view name) const {
  const TEntry entry = FindEntry(FontDict, name);
  return entry.Found ? Trim(ValuePart(FontDict[entry.Index])) : std::string(name);
}

bool TTranslateEngine::HasFont(std::string_view name) const {
  return FindEntry(FontDict, name).Found;
}

std::string TTranslateEngine::TranslateText(std::string_view text) const {
  return Active ? Translate(text) : std::string(text);
}

std::string TTranslateEngine::TranslateFormat(std::string_view format,
                                              std::initializer_list<std::string_view> args) const {
  // Translation comes first because the key holds the placeholders, not the filled-in values.
  return FillFormat(TranslateText(format), args);
}

std::string FillFormat(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(format.size() + 16);
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // The zero byte stands in past the end, so a final lone % is copied as it is.
    const char following = i + 1 < format.size() ? format[i + 1] : '\0';
    if (c != '%' || (following != 'd' && following != 's' && following != '%')) {
      out += c;
      continue;
    }
    // Skips the placeholder's second character. Inserted arguments are not scanned again: "%s:
    // 5%%" with "a%d" gives "a%d: 5%".
    ++i;
    if (following == '%')
      out += '%';
    else if (next != args.end())
      out += *next++;
  }
  return out;
}

}  // namespace brindle

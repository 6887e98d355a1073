/*
 * Splits the text into pairs first and decodes afterwards, so an encoded "&" or "=" stays part of
 * its key or value. The same splitting serves a body still arriving, once its unfinished last
 * field is cut off.
 */
#include "server/form_fields.h"

#include <algorithm>

#include "util/strtools.h"

namespace brindle::server {
namespace {

std::string Decode(std::string_view text, TFieldCoding coding) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+' && coding == TFieldCoding::Form) {
      decoded += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
               HexDigitValue(text[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, "A". A "%" without two hex digits after it falls through and
      // is kept.
      decoded += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

}  // namespace

TFields ParseFields(std::string_view text, TFieldCoding coding) {
  if (text.starts_with('?'))
    text.remove_prefix(1);
  TFields fields;
  while (!text.empty()) {
    const size_t end = std::min(text.find('&'), text.size());
    const std::string_view pair = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (pair.empty())
      continue;
    // The first "=" splits: "a=b=c" is a with "b=c", and a bare "a" has an empty value.
    const size_t equals = std::min(pair.find('='), pair.size());
    const std::string_view value =
        equals < pair.size() ? pair.substr(equals + 1) : std::string_view();
    fields.emplace(Decode(pair.substr(0, equals), coding), Decode(value, coding));
  }
  return fields;
}

std::string_view WholeFields(std::string_view bodyStart, bool complete) {
  if (complete)
    return bodyStart;
  const size_t last = bodyStart.rfind('&');
  return last == std::string_view::npos ? std::string_view() : bodyStart.substr(0, last);
}

bool LoginArrived(std::string_view bodyStart) {
  // The text is taken as unfinished, so "user=ann&pass=x" has not arrived until another "&"
  // follows: the password could still grow.
  const TFields fields = ParseFields(WholeFields(bodyStart, false), TFieldCoding::Form);
  return fields.contains("user") && fields.contains("pass");
}

std::string FieldOf(const TFields& fields, std::string_view key) {
  const auto found = fields.find(key);
  return found == fields.end() ? std::string() : found->second;
}

bool IsCarriableUserName(std::string_view name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), [](char ch) {
    // Unsigned, or bytes from 128 up could be negative and count as control bytes.
    const auto c = static_cast<unsigned char>(ch);
    return c < 32 || c == 127 || std::string_view(" &#%+=").find(ch) != std::string_view::npos;
  });
}

}  // namespace brindle::server

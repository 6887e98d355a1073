/*
 * Turns post and group names into file names and keeps them unique within one folder. Take cleans
 * a name through SafeFileStem and numbers it until it is new; Reserve and Free enter names as
 * given into the same lower-cased set.
 */
#include "notes/export_names.h"

#include "util/codepage.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// Limits the stem alone; a number and the extension come on top.
constexpr size_t kMaxStemBytes = 100;

// The length of the UTF-8 character whose first byte is `lead`.
size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xf0)
    return 4;
  if (lead >= 0xe0)
    return 3;
  if (lead >= 0xc0)
    return 2;
  return 1;
}

}  // namespace

std::string SafeFileStem(std::string_view name) {
  std::string stem = ToUtf8(name);
  for (char& c : stem) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127 ||
        std::string_view("/\\<>:\"|?*").find(c) != std::string_view::npos)
      c = '_';
  }
  stem = Trim(stem);
  while (!stem.empty() && stem.front() == '.')
    stem.erase(0, 1);
  // Adds whole characters only: with 99 bytes kept, a two-byte character no longer fits.
  size_t keep = 0;
  while (keep < stem.size()) {
    const size_t length = Utf8Length(static_cast<unsigned char>(stem[keep]));
    if (keep + length > kMaxStemBytes)
      break;
    keep += length;
  }
  stem.resize(keep);
  // Done after the cut, which may itself expose a trailing blank or dot.
  while (!stem.empty() && (stem.back() == '.' || stem.back() == ' '))
    stem.pop_back();
  return stem;
}

void TExportNames::Reserve(std::string_view fileName) {
  taken_.insert(LowerAscii(std::string(fileName)));
}

// Not a mere query: a free name is taken by asking.
bool TExportNames::Free(std::string_view fileName) {
  return taken_.insert(LowerAscii(std::string(fileName))).second;
}

std::string TExportNames::Take(std::string_view name, std::string_view extension,
                               std::string_view fallback) {
  std::string stem = SafeFileStem(name);
  if (stem.empty())
    stem = SafeFileStem(fallback);
  if (stem.empty())
    stem = "post";
  // Example: "Plan", "Plan" and "plan" with ".md" give "Plan.md", "Plan (2).md" and "plan (3).md".
  for (int n = 1;; ++n) {
    const std::string candidate =
        (n == 1 ? stem : stem + " (" + std::to_string(n) + ")") + std::string(extension);
    if (taken_.insert(LowerAscii(candidate)).second)
      return candidate;
  }
}

}  // namespace brindle

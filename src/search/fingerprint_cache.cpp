#include "search/fingerprint_cache.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "fingerprint/fingerprint.h"
#include "index/post_stamps.h"
#include "util/atomic_file.h"
#include "util/codepage.h"
#include "util/files.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// The file: a first line "Brindle fingerprints 2\t" + the file's own name + "\t" +
// dependencies, then one line per post, "FINGERPRINT\tSIZE MTIME CTIME INODE\tNAME"
// (FINGERPRINT empty for an empty post; NAME last, as it may hold tabs and spaces; no name
// holds a line break), then "end\t" + the checksum of every byte before it (16 hexadecimal
// digits) + "\n". The name in the first line keeps another group's file, renamed to this
// one's, from being read as this group's; the checksum, a file cut short or damaged anywhere.
constexpr std::string_view kHeader = "Brindle fingerprints 2\t";
constexpr std::string_view kTrailer = "end\t";
constexpr size_t kChecksumDigits = 16;
// A larger file is not read (it does not read back whole).
constexpr int64_t kMaxFileBytes = 256 * 1024 * 1024;

// FNV-1a: each byte's step is a bijection, so any one changed byte changes the sum.
uint64_t Checksum(std::string_view bytes) {
  uint64_t sum = 0xcbf29ce484222325ULL;
  for (const char c : bytes)
    sum = (sum ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return sum;
}

std::string ChecksumText(std::string_view bytes) {
  char digits[kChecksumDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(Checksum(bytes)));
  return digits;
}

// The lines of `file` between its first line and its trailer, when the first line is `header`
// and the trailer proves every byte before it; nullopt otherwise.
std::optional<std::string_view> ProvedLines(std::string_view file, std::string_view header) {
  const size_t trailerSize = kTrailer.size() + kChecksumDigits + 1;
  if (!file.starts_with(header) || file.size() < header.size() + trailerSize)
    return std::nullopt;
  const size_t trailerStart = file.size() - trailerSize;
  const std::string_view trailer = file.substr(trailerStart);
  if (!trailer.starts_with(kTrailer) || !trailer.ends_with('\n') ||
      trailer.substr(kTrailer.size(), kChecksumDigits) !=
          ChecksumText(file.substr(0, trailerStart)))
    return std::nullopt;
  return file.substr(header.size(), trailerStart - header.size());
}

std::string StampFields(const TPostStamp& stamp) {
  return std::to_string(stamp.Size) + " " + std::to_string(stamp.MtimeNs) + " " +
         std::to_string(stamp.CtimeNs) + " " + std::to_string(stamp.Inode);
}

// Takes the number at the start of `text` and the one space after it (none after the last).
bool TakeNumber(std::string_view& text, int64_t& number, bool last) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc())
    return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  if (last)
    return text.empty();
  if (text.empty() || text.front() != ' ')
    return false;
  text.remove_prefix(1);
  return true;
}

bool ParseStamp(std::string_view text, TPostStamp& stamp) {
  return TakeNumber(text, stamp.Size, false) && TakeNumber(text, stamp.MtimeNs, false) &&
         TakeNumber(text, stamp.CtimeNs, false) && TakeNumber(text, stamp.Inode, true);
}

}  // namespace

TFingerprintCache::TFingerprintCache(std::string path, std::string dependencies)
    : path_(std::move(path)),
      dependencies_(std::move(dependencies)),
      file_(std::make_unique<const std::string>(ReadFileStr(path_, false, kMaxFileBytes))) {
  const std::optional<std::string_view> lines = ProvedLines(*file_, Header());
  if (!lines)
    return;
  std::string_view rest = *lines;
  std::unordered_map<std::string_view, TEntry> entries;
  entries.reserve(static_cast<size_t>(std::count(rest.begin(), rest.end(), '\n')));
  while (!rest.empty()) {
    const size_t lineEnd = rest.find('\n');
    if (lineEnd == std::string_view::npos)
      return;
    const std::string_view line = rest.substr(0, lineEnd);
    rest.remove_prefix(lineEnd + 1);
    const size_t stampStart = line.find('\t');
    const size_t nameStart =
        stampStart == std::string_view::npos ? stampStart : line.find('\t', stampStart + 1);
    if (nameStart == std::string_view::npos)
      return;
    TEntry entry;
    entry.fingerprint = line.substr(0, stampStart);
    if ((!entry.fingerprint.empty() && !IsPostFingerprint(entry.fingerprint)) ||
        !ParseStamp(line.substr(stampStart + 1, nameStart - stampStart - 1), entry.stamp))
      return;
    entries.insert_or_assign(line.substr(nameStart + 1), entry);
  }
  entries_ = std::move(entries);
}

std::string TFingerprintCache::Header() const {
  return std::string(kHeader) + ExtractFileName(path_) + "\t" + dependencies_ + "\n";
}

std::optional<std::string_view> TFingerprintCache::Reuse(std::string_view name,
                                                         const TPostStamp& stamp) {
  const auto found = entries_.find(name);
  if (found == entries_.end() || !(found->second.stamp == stamp))
    return std::nullopt;
  if (!found->second.used) {
    found->second.used = true;
    ++used_;
  }
  return found->second.fingerprint;
}

void TFingerprintCache::Keep(const std::string& name, const TPostStamp& stamp,
                             std::string fingerprint) {
  if (name.find('\n') != std::string::npos)
    return;
  auto found = entries_.find(name);
  if (found == entries_.end())
    found = entries_.try_emplace(kept_.emplace_back(name)).first;
  TEntry& entry = found->second;
  if (!entry.used)
    ++used_;
  // A stamp taken within a clock tick of the file's change never matches: the post is read
  // again next time.
  entry = TEntry{SettledStamp(stamp), kept_.emplace_back(std::move(fingerprint)), true};
  changed_ = true;
}

bool TFingerprintCache::Save(bool wholeCheck) {
  const bool dropping = wholeCheck && used_ < entries_.size();
  if (!changed_ && !dropping)
    return true;
  std::string file = Header();
  for (const auto& [name, entry] : entries_) {
    if (wholeCheck && !entry.used)
      continue;
    file.append(entry.fingerprint).append("\t").append(StampFields(entry.stamp)).append("\t");
    file.append(name).append("\n");
  }
  file += std::string(kTrailer) + ChecksumText(file) + "\n";
  const std::string folder = ExtractFilePath(path_);
  if (!MakeDirPath(folder) || !ReplaceFileContents(path_, file))
    return false;
  changed_ = false;
  return true;
}

std::string FingerprintDependencies(const std::string& dictionaryPath) {
  const std::optional<TPostStamp> stamp = ReadFileStamp(dictionaryPath);
  return "dictionary " + (stamp ? StampFields(*stamp) : std::string("-")) + " code page " +
         CodePage();
}

}  // namespace brindle

#include "fingerprint/keyword_counter.h"

#include <algorithm>
#include <cstring>

namespace brindle {
namespace {

// A table of words grown past this is let go by Clear(), so that one huge text does not leave
// every later text probing a table far larger than it needs.
constexpr size_t kKeptSlots = size_t{1} << 16;

// 1 to 8 bytes as one number that tells them apart (for a given count), read whole: a copy
// of fewer bytes would reach the number through memory, in several stores.
uint64_t Part(const char* bytes, size_t count) {
  const auto load = [bytes]<typename T>(T, size_t at) {
    T value;
    std::memcpy(&value, bytes + at, sizeof value);
    return static_cast<uint64_t>(value);
  };
  if (count == 8)
    return load(uint64_t{}, 0);
  if (count >= 4)
    return load(uint32_t{}, 0) | load(uint32_t{}, count - 4) << 32;
  const auto byte = [bytes](size_t at) { return static_cast<uint64_t>(uint8_t(bytes[at])); };
  return byte(0) | byte(count / 2) << 8 | byte(count - 1) << 16;
}

// Whether two keywords hold the same bytes; up to 8 bytes as the one number each makes.
bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  if (a.size() <= 8)
    return Part(a.data(), a.size()) == Part(b.data(), b.size());
  return std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// The hash of a keyword's bytes and its length; never 0.
uint64_t Hash(std::string_view keyword) {
  uint64_t hash = keyword.size() * 0x9E3779B97F4A7C15ull;
  for (size_t at = 0; at < keyword.size(); at += 8) {
    const uint64_t part = Part(keyword.data() + at, std::min<size_t>(8, keyword.size() - at));
    hash = (hash ^ part) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 29;
  }
  return hash | 1;
}

}  // namespace

void TKeywordCounter::CountPhrase(uint32_t number, std::string_view keyword) {
  if (number >= phraseEntries_.size())
    phraseEntries_.resize(size_t{number} + 1, 0);
  uint32_t& entry = phraseEntries_[number];
  if (entry != 0) {
    ++entries_[entry - 1].count;
    return;
  }
  entries_.push_back({keyword, 1, 0, number, true});
  entry = static_cast<uint32_t>(entries_.size());
}

void TKeywordCounter::CountWord(std::string_view keyword) {
  if ((words_ + 1) * 2 > slots_.size())
    Grow();
  const uint64_t hash = Hash(keyword);
  const size_t mask = slots_.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint32_t entry = slots_[slot];
    if (entry == 0) {
      entries_.push_back({keyword, 1, hash, static_cast<uint32_t>(slot), false});
      slots_[slot] = static_cast<uint32_t>(entries_.size());
      ++words_;
      return;
    }
    TEntry& found = entries_[entry - 1];
    if (found.hash == hash && SameBytes(found.keyword, keyword)) {
      ++found.count;
      return;
    }
  }
}

void TKeywordCounter::Grow() {
  slots_.assign(std::max<size_t>(256, slots_.size() * 2), 0);
  const size_t mask = slots_.size() - 1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    TEntry& entry = entries_[i];
    if (entry.phrase)
      continue;
    size_t slot = entry.hash & mask;
    while (slots_[slot] != 0)
      slot = (slot + 1) & mask;
    slots_[slot] = static_cast<uint32_t>(i + 1);
    entry.resetAt = static_cast<uint32_t>(slot);
  }
}

std::vector<TKeywordCount> TKeywordCounter::Top(size_t limit) {
  // Keywords hold only lower-case letters and bytes of 129 and above (and the digits of
  // four-byte characters, which sort below both either way). On them the string list's
  // case-insensitive comparison (a to z taken as A to Z, below 129 either way) is the plain
  // byte order.
  const auto before = [](const TEntry* a, const TEntry* b) {
    if (a->count != b->count)
      return a->count > b->count;
    return a->keyword > b->keyword;
  };
  limit = std::min(limit, entries_.size());
  order_.clear();
  for (const TEntry& entry : entries_)
    order_.push_back(&entry);
  const auto last = order_.begin() + static_cast<long>(limit);
  if (limit < order_.size())
    std::nth_element(order_.begin(), last, order_.end(), before);
  std::sort(order_.begin(), last, before);
  std::vector<TKeywordCount> counts;
  counts.reserve(limit);
  for (auto entry = order_.begin(); entry != last; ++entry)
    counts.push_back({std::string((*entry)->keyword), (*entry)->count});
  return counts;
}

void TKeywordCounter::Clear() {
  if (slots_.size() > kKeptSlots) {
    slots_ = {};
  } else {
    for (const TEntry& entry : entries_) {
      if (!entry.phrase)
        slots_[entry.resetAt] = 0;
    }
  }
  for (const TEntry& entry : entries_) {
    if (entry.phrase)
      phraseEntries_[entry.resetAt] = 0;
  }
  entries_.clear();
  words_ = 0;
}

}  // namespace brindle

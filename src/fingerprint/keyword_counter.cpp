#include "fingerprint/keyword_counter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>

namespace brindle {
namespace {

// A table of words grown past this is let go by Clear(), so that one huge text does not leave
// every later text probing a table far larger than it needs.
constexpr size_t kKeptSlots = size_t{1} << 16;

// Up to 8 bytes from `bytes` as a number, the first byte in the lowest place, the rest 0.
// `readable`: how many bytes may be read from `bytes`, at least `count`; with 8 the bytes are
// read as one load.
inline uint64_t FirstBytes(const char* bytes, size_t count, size_t readable) {
  uint64_t first = 0;
  if (readable >= sizeof first) {
    std::memcpy(&first, bytes, sizeof first);
  } else {
    std::memcpy(&first, bytes, std::min(count, sizeof first));
  }
  if constexpr (std::endian::native == std::endian::big)
    first = __builtin_bswap64(first);
  if (count < sizeof first)
    first &= ~uint64_t{0} >> (64 - 8 * count);
  return first;
}

// The hash of a keyword's bytes, given the numbers its first 16 make (FirstBytes of bytes 0
// to 7 and 8 to 15). `readable`: as for FirstBytes.
inline uint64_t Hash(std::string_view keyword, uint64_t first, uint64_t second, size_t readable) {
  uint64_t hash = (first ^ keyword.size()) * 0x9E3779B97F4A7C15ull;
  if (keyword.size() > 8)
    hash = (hash ^ second) * 0xFF51AFD7ED558CCDull;
  for (size_t at = 16; at < keyword.size(); at += 8) {
    const uint64_t part =
        FirstBytes(keyword.data() + at, std::min<size_t>(8, keyword.size() - at), readable - at);
    hash = (hash ^ part) * 0xFF51AFD7ED558CCDull;
  }
  return hash ^ hash >> 29;
}

// A slot of the table of words: the high half of the word's hash and its entry's index plus 1.
uint64_t Slot(uint64_t hash, size_t entry) {
  return (hash & 0xFFFFFFFF00000000ull) | (entry + 1);
}

// The first 8 bytes of a keyword as a number in the keyword's byte order: a shorter keyword
// is padded with 0, which no keyword holds.
uint64_t LeadingBytes(uint64_t first) {
  return __builtin_bswap64(first);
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
  Add({keyword, FirstBytes(keyword.data(), keyword.size(), keyword.size()), 0, 0, 1, number, true});
  entry = static_cast<uint32_t>(used_);
}

void TKeywordCounter::CountWord(std::string_view keyword, size_t readable) {
  if ((words_ + 1) * 2 > slots_.size())
    Grow();
  const size_t size = keyword.size();
  const uint64_t first = FirstBytes(keyword.data(), size, readable);
  const uint64_t second =
      size > 8 ? FirstBytes(keyword.data() + 8, std::min<size_t>(8, size - 8), readable - 8) : 0;
  const uint64_t hash = Hash(keyword, first, second, readable);
  const size_t mask = slots_.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint64_t taken = slots_[slot];
    if (taken == 0) {
      slots_[slot] = Slot(hash, used_);
      Add({keyword, first, second, hash, 1, static_cast<uint32_t>(slot), false});
      ++words_;
      return;
    }
    if ((taken ^ hash) >> 32 != 0)
      continue;
    TEntry& found = entries_[static_cast<uint32_t>(taken) - 1];
    if (found.first == first && found.second == second && found.keyword.size() == size &&
        (size <= 16 ||
         std::memcmp(found.keyword.data() + 16, keyword.data() + 16, size - 16) == 0)) {
      ++found.count;
      return;
    }
  }
}

void TKeywordCounter::Grow() {
  slots_.assign(std::max<size_t>(256, slots_.size() * 2), 0);
  const size_t mask = slots_.size() - 1;
  for (size_t i = 0; i < used_; ++i) {
    TEntry& entry = entries_[i];
    if (entry.phrase)
      continue;
    size_t slot = entry.hash & mask;
    while (slots_[slot] != 0)
      slot = (slot + 1) & mask;
    slots_[slot] = Slot(entry.hash, i);
    entry.resetAt = static_cast<uint32_t>(slot);
  }
}

// Counts are mostly small: they are tallied, and only keywords counted more often than the
// tally reaches are ordered by count.
TKeywordCounter::TLimit TKeywordCounter::LimitOf(size_t limit) const {
  constexpr int kTallied = 64;
  std::array<size_t, kTallied + 1> tally{};
  for (size_t i = 0; i < used_; ++i)
    ++tally[static_cast<size_t>(std::min(entries_[i].count, kTallied))];
  size_t above = 0;  // keywords counted more often than `count`
  for (int count = kTallied - 1; count >= 1; --count) {
    above += tally[static_cast<size_t>(count) + 1];
    if (above >= limit)
      break;
    if (above + tally[static_cast<size_t>(count)] >= limit)
      return {count, above};
  }
  std::vector<int> counts;
  counts.reserve(above);
  for (size_t i = 0; i < used_; ++i) {
    if (entries_[i].count >= kTallied)
      counts.push_back(entries_[i].count);
  }
  const auto nth = counts.begin() + static_cast<long>(limit - 1);
  std::nth_element(counts.begin(), nth, counts.end(), std::greater<>());
  const int least = *nth;
  return {least, static_cast<size_t>(std::count_if(counts.begin(), counts.end(),
                                                   [least](int c) { return c > least; }))};
}

std::vector<TKeywordCount> TKeywordCounter::Top(size_t limit) {
  limit = std::min(limit, used_);
  // Keywords hold only lower-case letters and bytes of 129 and above (and the digits of
  // four-byte characters, which sort below both either way). On them the string list's
  // case-insensitive comparison (a to z taken as A to Z, below 129 either way) is the plain
  // byte order.
  const auto later = [](const TRanked& a, const TRanked& b) {
    if (a.leading != b.leading)
      return a.leading > b.leading;
    return a.entry->keyword > b.entry->keyword;
  };
  const auto before = [&later](const TRanked& a, const TRanked& b) {
    return a.count != b.count ? a.count > b.count : later(a, b);
  };
  const auto ranked = [](const TEntry& entry) {
    return TRanked{LeadingBytes(entry.first), entry.count, &entry};
  };
  order_.clear();
  ties_.clear();
  if (limit == used_) {
    for (size_t i = 0; i < used_; ++i)
      order_.push_back(ranked(entries_[i]));
  } else if (limit > 0) {
    // The keywords counted more often than the limit-th most counted one are all taken;
    // of those counted as often, the `need` highest.
    const TLimit bound = LimitOf(limit);
    const size_t need = limit - bound.above;
    for (size_t i = 0; i < used_; ++i) {
      const TEntry& entry = entries_[i];
      if (entry.count > bound.least) {
        order_.push_back(ranked(entry));
      } else if (entry.count == bound.least) {
        // Kept highest first, `need` at most: most keywords are not above the lowest kept.
        const TRanked tie = ranked(entry);
        if (ties_.size() == need && !later(tie, ties_.back()))
          continue;
        if (ties_.size() == need)
          ties_.pop_back();
        auto at = ties_.end();
        while (at != ties_.begin() && later(tie, *(at - 1)))
          --at;
        ties_.insert(at, tie);
      }
    }
  }
  std::sort(order_.begin(), order_.end(), before);
  std::vector<TKeywordCount> counts;
  counts.reserve(limit);
  for (const TRanked& keyword : order_)
    counts.push_back({std::string(keyword.entry->keyword), keyword.count});
  for (const TRanked& keyword : ties_)
    counts.push_back({std::string(keyword.entry->keyword), keyword.count});
  return counts;
}

void TKeywordCounter::Clear() {
  if (slots_.size() > kKeptSlots) {
    slots_ = {};
  } else {
    for (size_t i = 0; i < used_; ++i) {
      if (!entries_[i].phrase)
        slots_[entries_[i].resetAt] = 0;
    }
  }
  for (size_t i = 0; i < used_; ++i) {
    if (entries_[i].phrase)
      phraseEntries_[entries_[i].resetAt] = 0;
  }
  used_ = 0;
  words_ = 0;
}

}  // namespace brindle

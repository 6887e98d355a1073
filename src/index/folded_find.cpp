#include "index/folded_find.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace brindle {
namespace {

constexpr std::array<unsigned char, 256> MakeLowerTable() {
  std::array<unsigned char, 256> table{};
  for (size_t byte = 0; byte < table.size(); ++byte) {
    table[byte] = static_cast<unsigned char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
  }
  return table;
}
constexpr std::array<unsigned char, 256> kLower = MakeLowerTable();

// Whether text[at..] begins with the lower-cased needle, folding the text's ASCII letters.
bool EqualsFoldedAt(const unsigned char* text, const unsigned char* needle, size_t length) {
  for (size_t k = 0; k < length; ++k) {
    if (kLower[text[k]] != needle[k])
      return false;
  }
  return true;
}

size_t ScalarFind(const unsigned char* text, size_t last, const unsigned char* needle,
                  size_t length, size_t from) {
  for (size_t at = from; at <= last; ++at) {
    if (kLower[text[at]] == needle[0] && EqualsFoldedAt(text + at, needle, length))
      return at;
  }
  return std::string_view::npos;
}

#if defined(__SSE2__)
// Folds the ASCII capitals of 16 bytes to lower case. Signed comparisons keep bytes of 128
// and above (negative) out of the range.
inline __m128i FoldBlock(__m128i block) {
  const __m128i capital = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8('A' - 1)),
                                        _mm_cmplt_epi8(block, _mm_set1_epi8('Z' + 1)));
  return _mm_or_si128(block, _mm_and_si128(capital, _mm_set1_epi8(0x20)));
}
#endif

#if defined(__x86_64__)
// FoldBlock for 32 bytes, on processors with AVX2.
__attribute__((target("avx2"))) inline __m256i FoldBlock32(__m256i block) {
  const __m256i capital = _mm256_and_si256(_mm256_cmpgt_epi8(block, _mm256_set1_epi8('A' - 1)),
                                           _mm256_cmpgt_epi8(_mm256_set1_epi8('Z' + 1), block));
  return _mm256_or_si256(block, _mm256_and_si256(capital, _mm256_set1_epi8(0x20)));
}

// The search of FindFolded's SSE2 loop, 32 positions at once, on processors with AVX2: the
// first occurrence from `at` on among the positions that whole blocks of 32 reach; else npos,
// with `at` at the first position left to look at.
__attribute__((target("avx2"))) size_t FindInBlocksOf32(const unsigned char* text, size_t last,
                                                        const unsigned char* needle, size_t length,
                                                        size_t& at) {
  const __m256i first = _mm256_set1_epi8(static_cast<char>(needle[0]));
  const __m256i final = _mm256_set1_epi8(static_cast<char>(needle[length - 1]));
  for (; at + 32 <= last + 1; at += 32) {
    const __m256i head =
        FoldBlock32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at)));
    const __m256i tail =
        FoldBlock32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + length - 1)));
    auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(head, first), _mm256_cmpeq_epi8(tail, final))));
    while (mask != 0) {
      const size_t candidate = at + static_cast<size_t>(__builtin_ctz(mask));
      if (length <= 2 || EqualsFoldedAt(text + candidate + 1, needle + 1, length - 2))
        return candidate;
      mask &= mask - 1;
    }
  }
  return std::string_view::npos;
}

bool HasAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}
#endif

}  // namespace

size_t FindFolded(std::string_view textView, std::string_view needleView, size_t from) {
  const size_t size = textView.size();
  const size_t length = needleView.size();
  if (from > size)
    return std::string_view::npos;
  if (length == 0)
    return from;
  if (length > size - from)
    return std::string_view::npos;
  const auto* text = reinterpret_cast<const unsigned char*>(textView.data());
  const auto* needle = reinterpret_cast<const unsigned char*>(needleView.data());
  const size_t last = size - length;  // the last position an occurrence can start at
  size_t at = from;
#if defined(__x86_64__)
  if (HasAvx2()) {
    const size_t found = FindInBlocksOf32(text, last, needle, length, at);
    if (found != std::string_view::npos)
      return found;
  }
#endif
#if defined(__SSE2__)
  // Compares the first and the last byte of the needle at 16 positions at once, and checks the
  // bytes between only where both agree.
  const __m128i first = _mm_set1_epi8(static_cast<char>(needle[0]));
  const __m128i final = _mm_set1_epi8(static_cast<char>(needle[length - 1]));
  for (; at + 16 <= last + 1; at += 16) {
    const __m128i head = FoldBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)));
    const __m128i tail =
        FoldBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + length - 1)));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(head, first), _mm_cmpeq_epi8(tail, final))));
    while (mask != 0) {
      const size_t candidate = at + static_cast<size_t>(__builtin_ctz(mask));
      if (length <= 2 || EqualsFoldedAt(text + candidate + 1, needle + 1, length - 2)) {
        return candidate;
      }
      mask &= mask - 1;
    }
  }
#endif
  return ScalarFind(text, last, needle, length, at);
}

}  // namespace brindle

#include "util/file_lines.h"

#include <fcntl.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "util/atomic_file.h"
#include "util/files.h"
#include "util/large_pages.h"
#include "util/strtools.h"
#include "util/translate_engine.h"
#include "util/unique_fd.h"

namespace brindle {
namespace {

#if defined(__SSE2__)
// The LFs and the CRs of the 64 bytes at `bytes`, one bit per byte.
struct TBreakMasks {
  uint64_t lineFeeds = 0;
  uint64_t returns = 0;
};
TBreakMasks FindBreaks(const char* bytes) {
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  TBreakMasks masks;
  for (unsigned part = 0; part < 4; ++part) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    const auto lineFeeds =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lineFeed)));
    const auto returns =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, carriageReturn)));
    masks.lineFeeds |= uint64_t{lineFeeds} << (16 * part);
    masks.returns |= uint64_t{returns} << (16 * part);
  }
  return masks;
}
#endif

}  // namespace

void TFileBytes::TRelease::operator()(char* bytes) const {
  FreeLarge(bytes, capacity);
}

TFileBytes::TBuffer TFileBytes::Allocate(size_t capacity) {
  return TBuffer(static_cast<char*>(AllocateLarge(capacity)), TRelease{capacity});
}

TFileBytes TFileBytes::Read(const std::string& fileName) {
  const TUniqueFd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  TFileBytes bytes;
  struct stat info {};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
    return bytes;
  // Read straight into a buffer sized by the file (one byte more to see its end); the bytes
  // are not cleared first, as the read overwrites them.
  size_t capacity = static_cast<size_t>(info.st_size) + 1;
  bytes.data_ = Allocate(capacity);
  for (;;) {
    if (bytes.size_ == capacity) {
      TBuffer larger = Allocate(2 * capacity);
      std::memcpy(larger.get(), bytes.data_.get(), bytes.size_);
      bytes.data_ = std::move(larger);
      capacity *= 2;
    }
    const ssize_t got = ::read(fd.Get(), bytes.data_.get() + bytes.size_, capacity - bytes.size_);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      bytes.size_ = 0;
    if (got <= 0)
      break;
    bytes.size_ += static_cast<size_t>(got);
  }
  return bytes;
}

TPlainFileLines::TPlainFileLines(std::string_view data)
    : data_(data.substr(0, data.find('\x1a'))) {}

bool TPlainFileLines::NextOfLaterBlock(std::string_view& line) {
  while (breaks_ == 0) {
    if (unsure_)
      return false;
    if (nextBlock_ >= data_.size()) {
      // The last line, when it has no line break.
      if (lineStart_ >= data_.size())
        return false;
      line = WithoutFinalCr(data_.substr(lineStart_));
      lineStart_ = data_.size();
      return true;
    }
    unsure_ = !ScanBlock();
  }
  TakeLine(line);
  return true;
}

bool TPlainFileLines::ScanBlock() {
#if defined(__SSE2__)
  const size_t size = data_.size();
  const size_t start = nextBlock_;
  TBreakMasks masks;
  if (size - start >= 64) {
    masks = FindBreaks(data_.data() + start);
  } else {
    char padded[64] = {};  // the last bytes, followed by zeros, which are neither CR nor LF
    std::memcpy(padded, data_.data() + start, size - start);
    masks = FindBreaks(padded);
  }
  // Where a CR may stand: in front of an LF of this block or of the next, or as the last byte.
  uint64_t crPlaces = masks.lineFeeds >> 1;
  if (size - start > 64 && data_[start + 64] == '\n')
    crPlaces |= uint64_t{1} << 63;
  if (size - start <= 64)
    crPlaces |= uint64_t{1} << (size - 1 - start);
  if ((masks.returns & ~crPlaces) != 0)
    return false;
  block_ = start;
  breaks_ = masks.lineFeeds;
  nextBlock_ = start + 64;
  return true;
#else
  return false;
#endif
}

void AppendListFileLine(std::string& text, std::string_view item) {
  // An item holding a line break or byte 26 would become several lines or end the file.
  const bool oneLine = std::none_of(item.begin(), item.end(),
                                    [](char c) { return c == '\r' || c == '\n' || c == '\x1a'; });
  if (oneLine)
    text += item;
  else
    text += ListLine(item);
  text += "\r\n";
}

void ReplaceListFile(const std::string& fileName, std::string_view text) {
  if (!ReplaceFileContents(fileName, text))
    throw EFileError(FixedText("Writing file error!"), fileName, errno);
}

}  // namespace brindle

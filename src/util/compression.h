// The compression frame: the 4-byte little-endian size of the data, then a zlib stream.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace brindle {

// zlib failed while compressing; the message is zlib's own.
class ECompressError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The compressed data is corrupt or truncated: "SDecomp: Data Error!".
class EDecompressError : public std::runtime_error {
 public:
  EDecompressError() : std::runtime_error("SDecomp: Data Error!") {}
};

// The zlib level of each index of `level`: 0 none, 1 fastest, 2 zlib's default, 3 best,
// 4..12 the zlib levels 1..9. The system always uses kDefaultCompression.
inline constexpr int kDefaultCompression = 2;

// The frame of `s`. Throws ECompressError when zlib fails (out of memory, a level index
// outside 0..12).
std::string CompressStr(std::string_view s, int level = kDefaultCompression);

// The data of a frame. A frame of 4 bytes or fewer gives "". The size field is only a hint;
// bytes after the end of the zlib stream are ignored. Throws EDecompressError for a corrupt
// or truncated stream.
std::string DecompressStr(std::string_view frame);

}  // namespace brindle

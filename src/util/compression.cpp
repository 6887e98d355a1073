/*
 * Packs a byte string behind a four-byte size header as a zlib stream and unpacks it again. Both
 * directions work alike: the output string grows by doubling, zlib gets input and output in pieces
 * that fit its uInt counters, and the string is trimmed at the end to what was produced. A guard
 * object ends the zlib stream on every way out once initialisation has succeeded, exceptions
 * included.
 */
#include "util/compression.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

namespace brindle {
namespace {

constexpr size_t kHeaderSize = 4;
// No deflate stream expands by more than this factor, so a larger size field is a lie
// that must not decide how much memory is taken.
constexpr size_t kMaxInflateRatio = 1032;
// Inputs and outputs handed to zlib in pieces it can count (uInt).
constexpr size_t kMaxPiece = UINT_MAX;

// Index 2 gives Z_DEFAULT_COMPRESSION, and 3 and 12 both give zlib level 9. From index 4 on, the
// zlib level is the index minus 3.
int ZlibLevel(int level) {
  constexpr std::array<int, 13> kLevels = {Z_NO_COMPRESSION,
                                           Z_BEST_SPEED,
                                           Z_DEFAULT_COMPRESSION,
                                           Z_BEST_COMPRESSION,
                                           1,
                                           2,
                                           3,
                                           4,
                                           5,
                                           6,
                                           7,
                                           8,
                                           9};
  if (level < 0 || level >= static_cast<int>(kLevels.size()))
    return Z_BEST_COMPRESSION + 1;  // zlib refuses it with its own message
  return kLevels[static_cast<size_t>(level)];
}

std::string ZlibMessage(const z_stream& stream, int code) {
  return stream.msg != nullptr ? stream.msg : zError(code);
}

// Ends a zlib stream on scope exit.
template <int (*End)(z_streamp)>
class TZStreamEnd {
 public:
  // Build the guard only after the init call has returned Z_OK, and let the stream outlive it,
  // since only a reference is kept.
  explicit TZStreamEnd(z_stream& stream) : stream_(stream) {}
  ~TZStreamEnd() { End(&stream_); }
  TZStreamEnd(const TZStreamEnd&) = delete;
  TZStreamEnd& operator=(const TZStreamEnd&) = delete;

 private:
  z_stream& stream_;
};

}  // namespace

std::string CompressStr(std::string_view s, int level) {
  z_stream stream{};
  int code = deflateInit2(&stream, ZlibLevel(level), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  if (code != Z_OK)
    throw ECompressError(ZlibMessage(stream, code));
  const TZStreamEnd<deflateEnd> end(stream);

  // Keeps the low 32 bits, which is enough because DecompressStr takes the field as a hint; 300
  // bytes are written as 2C 01 00 00.
  const auto size = static_cast<uint32_t>(s.size());
  std::string frame(kHeaderSize, '\0');
  for (size_t i = 0; i < kHeaderSize; ++i)
    frame[i] = static_cast<char>((size >> (8 * i)) & 0xFF);

  const auto* in = reinterpret_cast<const Bytef*>(s.data());
  size_t inLeft = s.size();
  size_t produced = kHeaderSize;
  frame.resize(kHeaderSize +
               deflateBound(&stream, static_cast<uLong>(std::min(inLeft, kMaxPiece))));
  do {
    const size_t piece = std::min(inLeft, kMaxPiece);
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(piece);
    // Z_FINISH goes with the last piece only, because it closes the stream. Empty input takes one
    // round with piece 0 and Z_FINISH, so it still yields a complete stream.
    const int flush = piece == inLeft ? Z_FINISH : Z_NO_FLUSH;
    do {
      // At least 64 free bytes keep avail_out above zero, so deflate has room in each round;
      // next_out is set afterwards because resize may move the buffer.
      if (frame.size() - produced < 64)
        frame.resize(frame.size() * 2);
      stream.next_out = reinterpret_cast<Bytef*>(frame.data() + produced);
      stream.avail_out = static_cast<uInt>(std::min(frame.size() - produced, kMaxPiece));
      const uInt before = stream.avail_out;
      code = deflate(&stream, flush);
      produced += before - stream.avail_out;
      if (code == Z_STREAM_ERROR)
        throw ECompressError(ZlibMessage(stream, code));
    } while (stream.avail_in > 0 || (flush == Z_FINISH && code != Z_STREAM_END));
    in += piece;
    inLeft -= piece;
  } while (inLeft > 0);
  frame.resize(produced);
  return frame;
}

std::string DecompressStr(std::string_view frame) {
  if (frame.size() <= kHeaderSize)
    return {};
  uint32_t sizeField = 0;
  for (size_t i = 0; i < kHeaderSize; ++i)
    sizeField |= static_cast<uint32_t>(static_cast<unsigned char>(frame[i])) << (8 * i);
  const std::string_view stream = frame.substr(kHeaderSize);
  // A zero size field falls back to the frame size rounded up to 256, so 300 gives 512. The lower
  // bound of 256 keeps the buffer non-empty, without which doubling would stay at zero; a 10-byte
  // stream is capped at 10 * 1032 + 256 = 10576.
  size_t guess = sizeField != 0 ? sizeField : (frame.size() + 255) / 256 * 256;
  guess = std::clamp<size_t>(guess, 256, stream.size() * kMaxInflateRatio + 256);

  z_stream z{};
  if (inflateInit(&z) != Z_OK)
    throw EDecompressError();
  const TZStreamEnd<inflateEnd> end(z);

  std::string out(guess, '\0');
  size_t produced = 0;
  const auto* in = reinterpret_cast<const Bytef*>(stream.data());
  size_t inLeft = stream.size();
  for (;;) {
    if (produced == out.size())
      out.resize(out.size() * 2);
    const size_t inPiece = std::min(inLeft, kMaxPiece);
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(inPiece);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    z.avail_out = static_cast<uInt>(std::min(out.size() - produced, kMaxPiece));
    const uInt outBefore = z.avail_out;
    const int code = inflate(&z, Z_NO_FLUSH);
    produced += outBefore - z.avail_out;
    in += inPiece - z.avail_in;
    inLeft -= inPiece - z.avail_in;
    if (code == Z_STREAM_END)
      break;
    // Z_BUF_ERROR with output room left means the input ended inside the stream.
    if (code != Z_OK && !(code == Z_BUF_ERROR && z.avail_out == 0))
      throw EDecompressError();
  }
  out.resize(produced);
  return out;
}

}  // namespace brindle

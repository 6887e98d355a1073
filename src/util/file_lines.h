// Text files read whole and taken apart into lines: the one line rule of the list files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace brindle {

// The bytes of a whole file, read once. They stay at one address for the object's life (a
// move keeps them where they are), so views into them last as long as the object. A large
// file's bytes lie on huge pages (util/large_pages.h). The file itself is never mapped
// (another program truncating it would fault the reader).
class TFileBytes {
 public:
  TFileBytes() = default;
  // The whole of a regular file; empty when it is missing or cannot be read.
  static TFileBytes Read(const std::string& fileName);

  std::string_view View() const { return {data_.get(), size_}; }

 private:
  // Frees a buffer of `capacity` bytes from AllocateLarge.
  struct TRelease {
    size_t capacity;
    void operator()(char* bytes) const;
  };
  using TBuffer = std::unique_ptr<char[], TRelease>;
  // An uninitialised buffer of `capacity` bytes. Throws std::bad_alloc.
  static TBuffer Allocate(size_t capacity);

  TBuffer data_;
  size_t size_ = 0;
};

// Text-file lines: LF ends a line, other CRs are dropped, byte 26 ends the file, and the last
// line needs no line break. `take(line, inData)` gets each line; `inData` tells that the view
// lies in `data` (else it lasts until `take` returns: a line that held a stray CR, copied
// without it).
template <typename Take>
void ForEachFileLine(std::string_view data, Take take) {
  data = data.substr(0, data.find('\x1a'));
  std::string withoutCr;
  while (!data.empty()) {
    const size_t end = std::min(data.find('\n'), data.size());
    std::string_view line = data.substr(0, end);
    if (line.ends_with('\r'))
      line.remove_suffix(1);  // a CR LF line end, copied only when more CRs follow
    if (line.find('\r') == std::string_view::npos) {
      take(line, true);
    } else {
      withoutCr.clear();
      std::copy_if(line.begin(), line.end(), std::back_inserter(withoutCr),
                   [](char c) { return c != '\r'; });
      take(std::string_view(withoutCr), false);
    }
    data.remove_prefix(std::min(end + 1, data.size()));
  }
}

// The lines of a file that ForEachFileLine gives all as views into its bytes: CRs only in
// front of an LF or as the last byte. One vectorised pass over the bytes finds the line
// breaks 64 bytes at a time; a CR anywhere else, or a machine without SSE2, makes it unsure.
class TPlainFileLines {
 public:
  explicit TPlainFileLines(std::string_view data);

  // The next line, as ForEachFileLine would give it; false at the end, and when unsure.
  bool Next(std::string_view& line) {
    if (breaks_ == 0)
      return NextOfLaterBlock(line);
    TakeLine(line);
    return true;
  }
  // Whether it stopped for a line it cannot give as a view (the lines given so far are
  // ForEachFileLine's, but not all of them).
  bool Unsure() const { return unsure_; }

 private:
  // Next when the block's LFs are passed: scans the blocks that follow up to one with an LF,
  // or gives the last line when it has no line break.
  bool NextOfLaterBlock(std::string_view& line);
  // Finds the line breaks of the next 64 bytes; false when they hold a CR that ends no line.
  bool ScanBlock();
  // The line up to the block's next LF.
  void TakeLine(std::string_view& line) {
    const size_t end = block_ + static_cast<size_t>(__builtin_ctzll(breaks_));
    breaks_ &= breaks_ - 1;
    line = WithoutFinalCr(std::string_view(data_.data() + lineStart_, end - lineStart_));
    lineStart_ = end + 1;
  }
  // A line without the CR of its CR LF end (or of the file's last byte).
  static std::string_view WithoutFinalCr(std::string_view line) {
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    return line;
  }

  std::string_view data_;  // up to the first byte 26
  size_t lineStart_ = 0;
  size_t nextBlock_ = 0;  // the first byte not yet scanned
  size_t block_ = 0;      // the first byte of the block that breaks_ belongs to
  uint64_t breaks_ = 0;   // the block's LFs not yet passed, one bit per byte
  bool unsure_ = false;
};

// ForEachFileLine's lines through TPlainFileLines: take(line) for each. False when it was
// unsure, after taking some lines or none: the caller starts over with ForEachFileLine.
template <typename Take>
bool ForEachPlainFileLine(std::string_view data, Take take) {
  TPlainFileLines lines(data);
  std::string_view line;
  while (lines.Next(line))
    take(line);
  return !lines.Unsure();
}

// Appends `item` as a line of a list file: made one line (ListLine), then CR LF.
void AppendListFileLine(std::string& text, std::string_view item);
// Replaces the list file `fileName` with `text`, keeping its permission bits. Throws
// EFileError "Writing file error!" with the system's errno; the old file then stays intact.
void ReplaceListFile(const std::string& fileName, std::string_view text);

}  // namespace brindle

#include "library/biglib.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <limits>

#include "util/compression.h"
#include "util/encoding.h"
#include "util/files.h"
#include "util/scramble_keys.h"
#include "util/strtools.h"
#include "util/translate_engine.h"

namespace brindle {
namespace {

constexpr const char* kNotOpenedMessage = FixedText("BigLib.AddData: Data file didn't opened!");

// Writes all of `data` at `offset`; false when fewer bytes could be written.
bool WriteAllAt(int fd, const std::string& data, off_t offset) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n =
        ::pwrite(fd, data.data() + done, data.size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads up to `length` bytes at `offset`; the result holds what could be read.
std::string ReadAt(int fd, off_t offset, size_t length) {
  std::string data(length, '\0');
  size_t done = 0;
  while (done < length) {
    const ssize_t n =
        ::pread(fd, data.data() + done, length - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += static_cast<size_t>(n);
  }
  data.resize(done);
  return data;
}

// Deletes `path` when it is a regular file (never a device or folder a path was set to).
void RemoveRegularFile(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    ::unlink(path.c_str());
}

}  // namespace

int64_t RecordSizeBound(int64_t postSize, bool scrambleRecords) {
  if (postSize <= 0)
    postSize = 0;
  if (!scrambleRecords)
    return postSize;
  // The frame's length prefix plus zlib's own bound for one stream at the default settings.
  return 4 + static_cast<int64_t>(::compressBound(static_cast<uLong>(postSize)));
}

TBigLib::TBigLib() : Key(LibraryKey()) {
  Index.NoDuplicates = true;
  Index.Sorted = true;
  Index.SetKeyCompare(true, '*');
}

TBigLib::~TBigLib() {
  try {
    Close();
  } catch (const std::exception&) {
    // Close() reports its failure by throwing; a destructor cannot. Callers that need the
    // outcome close the library themselves.
  }
}

std::string TBigLib::TransformIndex(const std::string& text, bool encode) const {
  if (text.empty())
    return {};
  if (encode)
    return RollScramble(XorWithKey(CompressStr(text, kDefaultCompression), Key));
  return DecompressStr(XorWithKey(RollUnscramble(text), Key));
}

std::string TBigLib::TransformRecord(const std::string& data, bool encode) const {
  std::string record;
  if (encode) {
    record = CompressStr(data, kDefaultCompression);
    XorWithByte(record, kRecordScrambleByte);
    MirrorSwap(record);
    return record;
  }
  record = data;
  MirrorSwap(record);
  XorWithByte(record, kRecordScrambleByte);
  return DecompressStr(record);
}

std::string TBigLib::TransformIndexLine(const std::string& line, bool) const {
  return line;
}

std::optional<TLibraryError> TBigLib::AddData(const std::string& name, const std::string& data,
                                              const std::string& extra) {
  if (!Opened())
    return TLibraryError{kNotOpenedMessage, {}};
  return AddStoredRecord(name, ScrambleRecords ? TransformRecord(data, true) : data, extra);
}

std::optional<TLibraryError> TBigLib::AddStoredRecord(const std::string& name,
                                                      const std::string& record,
                                                      const std::string& extra) {
  if (!Opened())
    return TLibraryError{kNotOpenedMessage, {}};
  if (dataSize_ + static_cast<int64_t>(record.size()) >= kMaxLibraryDataSize)
    return TLibraryError{FixedText("BigLib.AddData: the data file would reach 2 GB!"), {}};
  // The record is written before its line is indexed, so a failed write leaves no line that
  // points at bytes that are not there (or at the next post's record).
  if (!WriteAllAt(dataFile_, record, dataSize_))
    return TLibraryError{FixedText("BigLib.AddData: writing file error! %s"), DataFileName};
  std::string line =
      name + Separator + std::to_string(dataSize_) + Separator + std::to_string(record.size());
  if (!extra.empty())
    line += Separator + extra;
  Index.Add(TransformIndexLine(line, true));
  dataSize_ += static_cast<int32_t>(record.size());
  return std::nullopt;
}

void TBigLib::Open() {
  if (CreateMode) {
    CreateDataFile();
    return;
  }
  LoadIndex(false);
  OpenDataFile(true);
}

void TBigLib::Close() {
  if (!Opened())
    return;
  std::exception_ptr failure;
  if (CreateMode) {
    try {
      SaveIndex();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  Index.Clear();
  CloseDataFile();
  if (failure)
    std::rethrow_exception(failure);
}

void TBigLib::Discard() {
  Index.Clear();
  CloseDataFile();
  if (!created_)
    return;
  created_ = false;
  RemoveRegularFile(DataFileName);
  RemoveRegularFile(IndexFileName);
}

std::string TBigLib::ReadByIndex(int i) {
  if (!Opened() || i < 0 || i >= Count())
    return {};
  const std::string line = TransformIndexLine(Index.Get(i), false);
  if (line.empty())
    return {};
  const int64_t offset = StrToInt64Def(GetField(line, 2, Separator), 0);
  const int64_t length = StrToInt64Def(GetField(line, 3, Separator), 0);
  // A damaged line must not make us read (or allocate) beyond the data file.
  if (offset < 0 || length <= 0 || offset >= dataSize_)
    return {};
  const int64_t available = std::min<int64_t>(length, dataSize_ - offset);
  const std::string record = ReadAt(dataFile_, offset, static_cast<size_t>(available));
  return ScrambleRecords ? TransformRecord(record, false) : record;
}

std::string TBigLib::ReadByName(const std::string& name) {
  int index = -1;
  if (!Index.Find(name, index))
    return {};
  return ReadByIndex(index);
}

bool TBigLib::HasName(const std::string& name) const {
  return Index.Contains(name);
}

void TBigLib::LoadIndex(bool sortAfter) {
  std::string text = ReadFileStr(IndexFileName);
  if (ScrambleIndex) {
    try {
      text = TransformIndex(text, false);
    } catch (const EDecompressError&) {
      // Not a stored (scrambled) index: an index kept as plain text loads as it is.
    }
  }
  Index.Clear();
  Index.SetText(text, true);  // keeps the file's order; Sorted and NoDuplicates stay on
  if (sortAfter)
    Index.Sort();
}

void TBigLib::SaveIndex() {
  Index.Sort();
  std::string text = Index.GetText();
  if (ScrambleIndex) {
    try {
      text = TransformIndex(text, true);
    } catch (const ECompressError&) {
      // Compression failed (out of memory): the plain index is still a readable index.
    }
  }
  WriteFileStr(text, IndexFileName);
}

void TBigLib::CreateDataFile() {
  CloseDataFile();
  dataFile_ = ::open(DataFileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  created_ = Opened();
  Index.Clear();
  Index.Sorted = true;
  dataSize_ = 0;
}

void TBigLib::OpenDataFile(bool readOnly) {
  if (!PathExists(DataFileName))
    return;
  CloseDataFile();
  dataFile_ = ::open(DataFileName.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  dataSize_ = 0;
  if (dataFile_ < 0)
    return;
  struct stat info {};
  // A data file beyond the 32-bit offsets is not one this class wrote; only its first
  // 2 GB can be addressed.
  if (::fstat(dataFile_, &info) == 0) {
    dataSize_ =
        static_cast<int32_t>(std::min<int64_t>(info.st_size, std::numeric_limits<int32_t>::max()));
  }
}

void TBigLib::CloseDataFile() {
  if (!Opened())
    return;
  ::close(dataFile_);
  dataFile_ = -1;
}

}  // namespace brindle

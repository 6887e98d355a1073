// TBigLib: the library file pair of a parked group. The data file (".Lib") holds every post as
// one record, back to back; the index file (".Idx") lists each post's name, record offset and
// length, and title. Written in one pass (create, AddData..., Close), then read by name or by
// index position. The byte layout is documented in docs/FORMATS.md ("Library file pair").
//
// Used on one thread, except that TransformRecord may run on several threads at once (parking
// encodes records ahead of the writer). It shows nothing: a refused write is returned as a
// TLibraryError, other failures are thrown, and the caller decides what the user sees.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "util/strlist.h"

namespace brindle {

// Data files stay below this size: offsets and lengths in the index are signed 32-bit.
inline constexpr int64_t kMaxLibraryDataSize = int64_t{1} << 31;

// The largest stored record a post of `postSize` bytes can give, scrambled or not. Parking sums
// it over a group to refuse a library that could reach kMaxLibraryDataSize.
int64_t RecordSizeBound(int64_t postSize, bool scrambleRecords);

// Why the library pair refused to add a post: an English text to translate before it is
// shown, in which "%s" stands for `file` when the text names one.
struct TLibraryError {
  std::string text;
  std::string file;
  bool operator==(const TLibraryError&) const = default;
};

class TBigLib {
 public:
  TBigLib();
  // Closes the library (Close). A failure to write the index is not reported from here:
  // callers that need it call Close themselves.
  virtual ~TBigLib();
  TBigLib(const TBigLib&) = delete;
  TBigLib& operator=(const TBigLib&) = delete;

  // The stored form of the index text (encode) or the plain text back (decode). Empty in,
  // empty out. Decoding throws the decompression error for text that is no stored index.
  virtual std::string TransformIndex(const std::string& text, bool encode) const;
  // The stored form of one record (encode) or the post back (decode). Decoding throws
  // "SDecomp: Data Error!" for a record that does not decode. Safe to call from several
  // threads at once.
  virtual std::string TransformRecord(const std::string& data, bool encode) const;
  // Every index line passes through it when written and when read; unchanged here.
  virtual std::string TransformIndexLine(const std::string& line, bool encode) const;

  // Appends one post with its title (`extra`, may be empty). The error when the data file is
  // not open, would reach kMaxLibraryDataSize or cannot be written; the index is then
  // unchanged. A second post whose name is already indexed (by key) adds a record, no line.
  [[nodiscard]] virtual std::optional<TLibraryError> AddData(const std::string& name,
                                                             const std::string& data,
                                                             const std::string& extra);
  // AddData for a record already in stored form (TransformRecord applied when
  // ScrambleRecords), so callers can encode records elsewhere.
  [[nodiscard]] std::optional<TLibraryError> AddStoredRecord(const std::string& name,
                                                             const std::string& record,
                                                             const std::string& extra);

  // CreateMode: creates or truncates the data file and starts an empty index. Otherwise loads
  // the index and opens the data file read-only (a missing data file leaves it not Opened).
  virtual void Open();
  // Nothing when not Opened. In CreateMode writes the index file first; its write error
  // ("Writing file error!", "ResetFileAttr: Can not write file!") propagates after the data
  // file has been closed. Then the index is cleared and the data file closed.
  virtual void Close();
  // Ends a library without writing its index: closes the data file and clears the index.
  // When this instance created the data file (CreateMode), both files of the pair are deleted
  // as well, also after a failed Close, so nothing half written is left behind.
  void Discard();

  // The post of index line i; empty when not Opened or i is outside 0..Count()-1. A record
  // that does not decode throws "SDecomp: Data Error!".
  virtual std::string ReadByIndex(int i);
  // The post of that name (trimmed, ASCII case ignored); empty when it is not indexed.
  virtual std::string ReadByName(const std::string& name);
  virtual bool HasName(const std::string& name) const;

  int Count() const { return Index.Count(); }
  bool Opened() const { return dataFile_ >= 0; }
  // Bytes in the data file: the offset of the next record.
  int32_t DataSize() const { return dataSize_; }

  // The steps of Open and Close.
  void LoadIndex(bool sortAfter);
  void SaveIndex();
  void CreateDataFile();
  void OpenDataFile(bool readOnly);
  void CloseDataFile();

  std::string DataFileName;   // the ".Lib" file
  std::string IndexFileName;  // the ".Idx" file
  // The index lines "name*offset*length[*title]": sorted, no duplicates, compared by the
  // trimmed name before the first "*", ASCII case ignored.
  TStrList Index;
  bool CreateMode = false;  // Open creates a new library instead of reading one
  char Separator = '*';     // between the fields of an index line
  bool ScrambleIndex = true;
  bool ScrambleRecords = true;
  std::string Key;  // the index scramble key: LibraryKey() (util/scramble_keys.h) at construction

 private:
  int dataFile_ = -1;  // owned file descriptor, -1 when closed
  int32_t dataSize_ = 0;
  bool created_ = false;  // CreateDataFile made the data file; Discard deletes the pair
};

}  // namespace brindle

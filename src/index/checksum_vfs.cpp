#include "index/checksum_vfs.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace brindle {
namespace {

// Fields of the database header on the first page.
constexpr int kReserveAt = 20;  // bytes reserved at the end of each page
constexpr int kSaltAt = 68;     // the application id, big-endian
constexpr int kHeaderBytes = 100;

// An open index file: SQLite's handle, then the default layer's file that it forwards to.
struct TChecksumFile {
  sqlite3_file base;
  sqlite3_file* inner;
  // The salt of the file, from the first page first proved or written (or its header): it
  // never changes for an open file, so another file written over this one in place fails its
  // reads even where SQLite reads it afresh.
  bool saltKnown;
  uint32_t salt;
};

constexpr size_t kFileBytes = (sizeof(TChecksumFile) + 15) / 16 * 16;

sqlite3_vfs* Inner(sqlite3_vfs* vfs) {
  return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

TChecksumFile& Checked(sqlite3_file* handle) {
  return *reinterpret_cast<TChecksumFile*>(handle);
}

sqlite3_file* InnerFile(sqlite3_file* handle) {
  return Checked(handle).inner;
}

bool IsPage(int bytes, sqlite3_int64 offset) {
  return bytes >= 512 && bytes <= 65536 && (bytes & (bytes - 1)) == 0 && offset % bytes == 0;
}

uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// The checksum of a page's bytes before its checksum. Each step is a bijection of the running
// value, so any one changed word changes the result; a page of zeros never gives 0.
uint64_t PageChecksum(const unsigned char* page, size_t bytes, uint32_t pageNumber, uint32_t salt) {
  uint64_t sum = Mix((uint64_t{salt} << 32 | pageNumber) ^ 0x9e3779b97f4a7c15ULL) | 1;
  for (size_t at = 0; at < bytes - kChecksumBytes; at += 8) {
    uint64_t word;
    std::memcpy(&word, page + at, sizeof word);
    sum = (sum ^ word) * 0x100000001b3ULL;
    sum ^= sum >> 29;
  }
  return Mix(sum);
}

uint64_t StoredChecksum(const unsigned char* page, size_t bytes) {
  uint64_t sum = 0;
  for (int i = kChecksumBytes - 1; i >= 0; --i)
    sum = sum << 8 | page[bytes - kChecksumBytes + static_cast<size_t>(i)];
  return sum;
}

void StoreChecksum(unsigned char* page, size_t bytes, uint64_t sum) {
  for (int i = 0; i < kChecksumBytes; ++i)
    page[bytes - kChecksumBytes + static_cast<size_t>(i)] =
        static_cast<unsigned char>(sum >> (8 * i));
}

uint32_t SaltOf(const unsigned char* header) {
  uint32_t salt = 0;
  for (int i = 0; i < 4; ++i)
    salt = salt << 8 | header[kSaltAt + i];
  return salt;
}

// The salt of the file: the one first seen, else the one its header holds now (a wrong one
// only makes the pages fail).
bool FileSalt(TChecksumFile& file, uint32_t& salt) {
  if (!file.saltKnown) {
    unsigned char header[kHeaderBytes];
    if (file.inner->pMethods->xRead(file.inner, header, kHeaderBytes, 0) != SQLITE_OK)
      return false;
    file.salt = SaltOf(header);
    file.saltKnown = true;
  }
  salt = file.salt;
  return true;
}

int Close(sqlite3_file* handle) {
  return InnerFile(handle)->pMethods->xClose(InnerFile(handle));
}

int Read(sqlite3_file* handle, void* buffer, int bytes, sqlite3_int64 offset) {
  TChecksumFile& file = Checked(handle);
  const int code = file.inner->pMethods->xRead(file.inner, buffer, bytes, offset);
  if (!IsPage(bytes, offset) || (code != SQLITE_OK && code != SQLITE_IOERR_SHORT_READ))
    return code;
  // A page cut short by the end of the file is never a page that was written.
  if (code == SQLITE_IOERR_SHORT_READ)
    return SQLITE_IOERR_DATA;
  const auto* page = static_cast<const unsigned char*>(buffer);
  const auto size = static_cast<size_t>(bytes);
  const auto pageNumber = static_cast<uint32_t>(offset / bytes) + 1;
  uint32_t salt = 0;
  if (pageNumber == 1) {
    if (page[kReserveAt] != kChecksumBytes)
      return SQLITE_IOERR_DATA;
    salt = SaltOf(page);
    if (file.saltKnown && salt != file.salt)
      return SQLITE_IOERR_DATA;  // another file now
  } else if (!FileSalt(file, salt)) {
    return SQLITE_IOERR_DATA;
  }
  if (StoredChecksum(page, size) != PageChecksum(page, size, pageNumber, salt)) {
    sqlite3_log(SQLITE_IOERR_DATA, "checksum fault in page %u", pageNumber);
    return SQLITE_IOERR_DATA;
  }
  file.salt = salt;
  file.saltKnown = true;
  return SQLITE_OK;
}

int Write(sqlite3_file* handle, const void* buffer, int bytes, sqlite3_int64 offset) {
  TChecksumFile& file = Checked(handle);
  if (!IsPage(bytes, offset))
    return file.inner->pMethods->xWrite(file.inner, buffer, bytes, offset);
  // SQLite's page stays as it is: the checksum goes into a copy.
  thread_local std::vector<unsigned char> page;
  const auto size = static_cast<size_t>(bytes);
  page.assign(static_cast<const unsigned char*>(buffer),
              static_cast<const unsigned char*>(buffer) + size);
  const auto pageNumber = static_cast<uint32_t>(offset / bytes) + 1;
  uint32_t salt = 0;
  if (pageNumber == 1) {
    // Without the reserve the checksum would overwrite SQLite's own bytes.
    salt = SaltOf(page.data());
    if (page[kReserveAt] != kChecksumBytes || (file.saltKnown && salt != file.salt))
      return SQLITE_IOERR_WRITE;
    file.salt = salt;
    file.saltKnown = true;
  } else if (!FileSalt(file, salt)) {
    return SQLITE_IOERR_WRITE;
  }
  StoreChecksum(page.data(), size, PageChecksum(page.data(), size, pageNumber, salt));
  return file.inner->pMethods->xWrite(file.inner, page.data(), bytes, offset);
}

int Truncate(sqlite3_file* handle, sqlite3_int64 size) {
  return InnerFile(handle)->pMethods->xTruncate(InnerFile(handle), size);
}

int Sync(sqlite3_file* handle, int flags) {
  return InnerFile(handle)->pMethods->xSync(InnerFile(handle), flags);
}

int FileSize(sqlite3_file* handle, sqlite3_int64* size) {
  return InnerFile(handle)->pMethods->xFileSize(InnerFile(handle), size);
}

int Lock(sqlite3_file* handle, int level) {
  return InnerFile(handle)->pMethods->xLock(InnerFile(handle), level);
}

int Unlock(sqlite3_file* handle, int level) {
  return InnerFile(handle)->pMethods->xUnlock(InnerFile(handle), level);
}

int CheckReservedLock(sqlite3_file* handle, int* reserved) {
  return InnerFile(handle)->pMethods->xCheckReservedLock(InnerFile(handle), reserved);
}

int FileControl(sqlite3_file* handle, int op, void* argument) {
  // A mapping of the file would fault when the file is truncated under it: there is none.
  if (op == SQLITE_FCNTL_MMAP_SIZE) {
    *static_cast<sqlite3_int64*>(argument) = 0;
    return SQLITE_OK;
  }
  return InnerFile(handle)->pMethods->xFileControl(InnerFile(handle), op, argument);
}

int SectorSize(sqlite3_file* handle) {
  return InnerFile(handle)->pMethods->xSectorSize(InnerFile(handle));
}

int DeviceCharacteristics(sqlite3_file* handle) {
  int characteristics = InnerFile(handle)->pMethods->xDeviceCharacteristics(InnerFile(handle));
#ifdef SQLITE_IOCAP_SUBPAGE_READ
  characteristics &= ~SQLITE_IOCAP_SUBPAGE_READ;  // every read of a page is the whole page
#endif
  return characteristics;
}

// Version 1: no shared memory (so no write-ahead log) and no memory-mapped reads.
const sqlite3_io_methods kMethods = {1,
                                     Close,
                                     Read,
                                     Write,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReservedLock,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};

bool IsSideFile(std::string_view name) {
  return name.ends_with("-journal") || name.ends_with("-wal");
}

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* handle, int flags, int* outFlags) {
  sqlite3_vfs* inner = Inner(vfs);
  handle->pMethods = nullptr;
  if ((flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)) != 0)
    return SQLITE_CANTOPEN;
  if ((flags & SQLITE_OPEN_MAIN_DB) == 0)
    return inner->xOpen(inner, name, handle, flags, outFlags);  // temporary files as they are
  TChecksumFile& file = Checked(handle);
  file.inner = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(handle) + kFileBytes);
  file.saltKnown = false;
  file.salt = 0;
  const int code = inner->xOpen(inner, name, file.inner, flags, outFlags);
  if (code == SQLITE_OK)
    handle->pMethods = &kMethods;
  return code;
}

int Access(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
  if (IsSideFile(name)) {
    *result = 0;
    return SQLITE_OK;
  }
  return Inner(vfs)->xAccess(Inner(vfs), name, flags, result);
}

sqlite3_vfs* RegisteredVfs() {
  sqlite3_vfs* inner = sqlite3_vfs_find(nullptr);
  if (inner == nullptr)
    return nullptr;
  static sqlite3_vfs vfs{};
  vfs.iVersion = 2;
  vfs.szOsFile = static_cast<int>(kFileBytes) + inner->szOsFile;
  vfs.mxPathname = inner->mxPathname;
  vfs.zName = "brindle-checksum";
  vfs.pAppData = inner;
  vfs.xOpen = Open;
  vfs.xDelete = [](sqlite3_vfs* v, const char* name, int syncFolder) {
    return Inner(v)->xDelete(Inner(v), name, syncFolder);
  };
  vfs.xAccess = Access;
  vfs.xFullPathname = [](sqlite3_vfs* v, const char* name, int size, char* out) {
    return Inner(v)->xFullPathname(Inner(v), name, size, out);
  };
  vfs.xDlOpen = [](sqlite3_vfs* v, const char* name) { return Inner(v)->xDlOpen(Inner(v), name); };
  vfs.xDlError = [](sqlite3_vfs* v, int size, char* message) {
    Inner(v)->xDlError(Inner(v), size, message);
  };
  vfs.xDlSym = [](sqlite3_vfs* v, void* library, const char* symbol) {
    return Inner(v)->xDlSym(Inner(v), library, symbol);
  };
  vfs.xDlClose = [](sqlite3_vfs* v, void* library) { Inner(v)->xDlClose(Inner(v), library); };
  vfs.xRandomness = [](sqlite3_vfs* v, int size, char* out) {
    return Inner(v)->xRandomness(Inner(v), size, out);
  };
  vfs.xSleep = [](sqlite3_vfs* v, int microseconds) {
    return Inner(v)->xSleep(Inner(v), microseconds);
  };
  vfs.xCurrentTime = [](sqlite3_vfs* v, double* now) {
    return Inner(v)->xCurrentTime(Inner(v), now);
  };
  vfs.xGetLastError = [](sqlite3_vfs* v, int size, char* out) {
    return Inner(v)->xGetLastError(Inner(v), size, out);
  };
  vfs.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* now) {
    sqlite3_vfs* below = Inner(v);
    if (below->iVersion >= 2 && below->xCurrentTimeInt64 != nullptr)
      return below->xCurrentTimeInt64(below, now);
    double days = 0;
    const int code = below->xCurrentTime(below, &days);
    *now = static_cast<sqlite3_int64>(days * 86400000.0);
    return code;
  };
  return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? &vfs : nullptr;
}

}  // namespace

const char* ChecksumVfsName() {
  static sqlite3_vfs* const vfs = RegisteredVfs();
  return vfs != nullptr ? vfs->zName : "";
}

}  // namespace brindle

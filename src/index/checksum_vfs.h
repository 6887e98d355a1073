// The SQLite file layer of the search index: every page of an index file ends in a checksum of
// its bytes, its page number and the file's salt (the database header's application id, random
// for each new file), made on every write and proved on every read. A page that does not
// prove (a byte changed, a page cut off by a truncation and read as zeros, a page of another
// file written over this one) fails the read with SQLITE_IOERR_DATA instead of being used.
//
// An index file is one file and nothing beside it: this layer gives SQLite no memory mapping,
// no shared memory (so no write-ahead log), and reports no journal or log file beside it even
// when one exists, so that a journal left by another file of the same name is never played
// back into this one. The store keeps its rollback journal in memory.
#pragma once

namespace brindle {

// Bytes at the end of every page that hold its checksum: the reserve a new file is made with
// (SQLITE_FCNTL_RESERVE_BYTES before its first write).
inline constexpr int kChecksumBytes = 8;

// The name to open index files with (sqlite3_open_v2's zVfs), registered over the default file
// layer on first use. Thread-safe.
const char* ChecksumVfsName();

}  // namespace brindle

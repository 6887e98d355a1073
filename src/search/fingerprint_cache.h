// The fingerprints of a folder group's posts kept from one duplicate check to the next, each
// with the stamp (size, times, inode) of the post file it was taken from: a later check
// fingerprints only the posts changed since. One file per group beside the search index, in
// the user's cache folder. The file is derived data that anything may replace, truncate or
// damage: one made with another dictionary or code page, one of another group, or one that
// does not read back whole (a checksum closes it), is not used, and a check that cannot write
// it goes on without.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "index/index_store.h"

namespace brindle {

class TFingerprintCache {
 public:
  // Reads the cache file `path`; its fingerprints count only when it was written with the same
  // `dependencies` (what a fingerprint depends on besides the post's text).
  TFingerprintCache(std::string path, std::string dependencies);

  // The fingerprint kept for post `name` when its file's stamp is still `stamp` (empty for an
  // empty post); it stays valid as long as the cache.
  std::optional<std::string_view> Reuse(std::string_view name, const TPostStamp& stamp);
  // Keeps the fingerprint of post `name` taken from its file with `stamp` (the stamp read
  // before the file: a change while it is read gives the next check a different stamp).
  void Keep(const std::string& name, const TPostStamp& stamp, std::string fingerprint);

  // Writes the file (as a whole, replacing the old one) when it changed: after a whole check
  // with only the posts reused or kept in it, after an interrupted one with every fingerprint.
  // False when it could not be written.
  bool Save(bool wholeCheck);

 private:
  // The first line of the file, its end of line included.
  std::string Header() const;

  struct TEntry {
    TPostStamp stamp;
    std::string_view fingerprint;  // in file_ or kept_
    bool used = false;             // reused or kept in this check
  };

  std::string path_;
  std::string dependencies_;
  // The file as read: the names and fingerprints of its entries are views into it, which
  // stay where they are when the cache is moved.
  std::unique_ptr<const std::string> file_;
  // The names and fingerprints kept in this run, where the views of their entries point.
  std::deque<std::string> kept_;
  std::unordered_map<std::string_view, TEntry> entries_;  // by post name
  size_t used_ = 0;
  bool changed_ = false;
};

// The dependencies of the fingerprints for TFingerprintCache: the dictionary file's stamp and
// the code page.
std::string FingerprintDependencies(const std::string& dictionaryPath);

}  // namespace brindle

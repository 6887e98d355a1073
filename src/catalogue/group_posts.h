// The posts of any group of the catalogue, current or not, as a search reads them: the group's
// entries in its topic list's order and where its posts are read from (its folder, or its
// parked library, opened read-only for the lifetime of this object).
#pragma once

#include <memory>
#include <string>

#include "catalogue/group_catalogue.h"
#include "catalogue/post_store.h"
#include "catalogue/topic_entries.h"

namespace brindle {

class TBigLib;

// Opens the library pair of a parked group for reading (its index and records scrambled).
// Raises the library's errors.
void OpenParkedLibrary(TBigLib& library, const std::string& indexPath, const std::string& dataPath);

// Whether a search of group `number` compares at character starts (every group but a "Sys"
// one). REQUIRES: 1 <= number <= catalogue.GroupCount().
bool SearchesCharWise(const TGroupCatalogue& catalogue, int number);

// Whether group `number` is one a search of every group visits: a group with a folder, and
// not the menu's separator "-".
bool SearchableGroup(const TGroupCatalogue& catalogue, int number);

class TGroupPosts {
 public:
  // Reads the entries of the group at `paths` (TGroupCatalogue::PathsOf): its Index.txt
  // (missing: none), or its library's index. Raises the library's errors for a parked group.
  explicit TGroupPosts(TGroupPaths paths);
  ~TGroupPosts();
  TGroupPosts(const TGroupPosts&) = delete;
  TGroupPosts& operator=(const TGroupPosts&) = delete;

  const TTopicEntries& Entries() const { return entries_; }
  // Where the posts are read (TPostStore::ReadPost); valid while this object lives.
  TPostGroup PostGroup() const;
  const TGroupPaths& Paths() const { return paths_; }

 private:
  TGroupPaths paths_;
  std::unique_ptr<TBigLib> library_;  // a parked group's
  TTopicEntries entries_;
};

}  // namespace brindle

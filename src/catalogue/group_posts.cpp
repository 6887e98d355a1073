/*
 * Reads a group's entries once, at construction, from either its folder or its parked library, and
 * afterwards hands out the place its posts are read from.
 */
#include "catalogue/group_posts.h"

#include <utility>

#include "catalogue/topic_list.h"
#include "library/biglib.h"
#include "util/strtools.h"

namespace brindle {

void OpenParkedLibrary(TBigLib& library, const std::string& indexPath,
                       const std::string& dataPath) {
  library.IndexFileName = indexPath;
  library.DataFileName = dataPath;
  library.CreateMode = false;
  library.ScrambleIndex = true;
  library.ScrambleRecords = true;
  library.Open();
}

bool SearchesCharWise(const TGroupCatalogue& catalogue, int number) {
  // Case is ignored: "Sys" and "SYS" both give false.
  return LowerAscii(catalogue.Group(number).Category) != "sys";
}

bool SearchableGroup(const TGroupCatalogue& catalogue, int number) {
  const TUserCategory& group = catalogue.Group(number);
  return group.Name != "-" && !group.Folder.empty();
}

TGroupPosts::TGroupPosts(TGroupPaths paths) : paths_(std::move(paths)) {
  if (paths_.Parked) {
    library_ = std::make_unique<TBigLib>();
    OpenParkedLibrary(*library_, paths_.LibIndexPath, paths_.LibDataPath);
    ReadLibraryEntries(entries_, library_->Index);
  } else {
    ReadFolderEntries(entries_, paths_.Folder);
  }
}

// Defined here, where TBigLib is a complete type, because the unique_ptr member must be able to
// delete it.
TGroupPosts::~TGroupPosts() = default;

TPostGroup TGroupPosts::PostGroup() const {
  // For a folder group library_ was never filled, so the pointer is null.
  return {paths_.Folder, library_.get()};
}

}  // namespace brindle

/*
 * Fills either the library pair or the folder of a source, by whether the group is parked, and
 * leaves the rest as constructed.
 */
#include "catalogue/index_source.h"

namespace brindle {

TIndexSource IndexSourceOf(const TGroupCatalogue& catalogue, int number) {
  const TGroupPaths paths = catalogue.PathsOf(number);
  TIndexSource source;
  source.Parked = paths.Parked;
  if (source.Parked) {
    source.LibIndexPath = paths.LibIndexPath;
    source.LibDataPath = paths.LibDataPath;
  } else {
    source.Folder = paths.Folder;
  }
  return source;
}

TIndexSource IndexSourceOf(const TGroupCatalogue& catalogue) {
  TIndexSource source;
  source.Parked = catalogue.IsParkedGroup();
  if (source.Parked) {
    source.LibIndexPath = catalogue.GroupLibIndexPath();
    source.LibDataPath = catalogue.GroupLibDataPath();
  } else {
    // TKnowledgeBase::PostFilesChanged compares this with a source given just a folder, so setting
    // more here could make them differ.
    source.Folder = catalogue.GroupFolder();
  }
  return source;
}

}  // namespace brindle

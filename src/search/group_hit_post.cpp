/*
 * Resolves a hit to a file to show or to the text of its post, with the paths and the read-only
 * state that the hits hold for its group. GroupHitToOpen gets the text of a parked post from
 * ReadGroupHitText; a folder post is given by its own path, unread. A group without paths yields
 * an empty result from both.
 */
#include "search/group_hit_post.h"

#include "catalogue/group_posts.h"
#include "catalogue/knowledge_base.h"
#include "search/topic_search.h"
#include "util/files.h"

namespace brindle {

TPostToOpen GroupHitToOpen(TKnowledgeBase& kb, const TGroupHits& hits, const TGroupHit& hit,
                           bool edit) {
  const TGroupPaths* paths = hits.PathsOf(hit.Group);
  if (paths == nullptr)
    return {std::string(), true};
  const std::string name = SearchedPostName(hit.PostName);
  const bool readOnly = !edit || hits.ReadOnly(hit.Group);
  if (!paths->Parked)
    return {TPostStore::PostPath(paths->Folder, name), readOnly};
  const std::string fileName = kb.TempEditFile();
  WriteFileStr(ReadGroupHitText(hits, hit), fileName);
  return {fileName, true};
}

std::string ReadGroupHitText(const TGroupHits& hits, const TGroupHit& hit, size_t maxBytes) {
  const TGroupPaths* paths = hits.PathsOf(hit.Group);
  if (paths == nullptr)
    return {};
  const std::string name = SearchedPostName(hit.PostName);
  if (!paths->Parked)
    return TPostStore::ReadPostFile(TPostStore::PostPath(paths->Folder, name), maxBytes).Text;
  const TGroupPosts posts(*paths);
  return TPostStore::ReadPost(posts.PostGroup(), name, maxBytes).Text;
}

}  // namespace brindle

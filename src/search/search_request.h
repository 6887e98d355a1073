// What a search is asked to do, as one value: the query, where it looks (this group or every
// group), what it matches (titles, or titles and the posts' texts) and how it may use the
// groups' search indexes. The window and brindle-cli fill one in and hand it to the search
// strip (search_strip.h), which decides the rest.
#pragma once

#include <string>

namespace brindle {

enum class TSearchScope {
  ThisGroup,   // the current group's topic list; the hits go to its filtered view
  EveryGroup,  // every group of the groups file, in its order; the hits go to TGroupHits
};

enum class TSearchKind {
  Titles,    // the entries ("name : title")
  FullText,  // the entries, and the posts' texts
};

// How a full-text search uses the groups' search indexes (index/search_index.h).
enum class TIndexPolicy {
  ReadEveryPost,  // no index is asked
  AsItStands,     // each group's index is asked as it is (refreshed in passing by its stamps)
  BuildMissing,   // a group without a complete index gets one on the calling thread first
  KeptUp,         // the desktop's upkeep (TIndexUpkeep) decides, and builds in the background
};

struct TSearchRequest {
  std::string Query;
  TSearchKind Kind = TSearchKind::Titles;
  TSearchScope Scope = TSearchScope::ThisGroup;
  TIndexPolicy Index = TIndexPolicy::AsItStands;

  bool FullText() const { return Kind == TSearchKind::FullText; }
};

}  // namespace brindle

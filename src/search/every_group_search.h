// The search of every group: the query of TQuery over every group of the groups file that has
// a folder (folder groups, parked groups through their library, the sharing group), in the
// file's order, each group's hits in its topic list's order (greatest name first), with each
// group's own character rule (a "Sys" group compares at any byte). Titles, and with full
// text the posts' texts, exactly as a search of that group alone would find them.
//
// Runs on the calling thread as the knowledge base's long operation (TOperationKind::Search):
// between entries it lets the front end process its events and ends at Stop, All, a group
// change or the program's end, keeping the hits found so far, which the front end hears of as
// they grow (TopicViewChanged). The current group's topic list and its view are not touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/group_catalogue.h"
#include "search/search_request.h"
#include "search/topic_search.h"

namespace brindle {

class TIndexUpkeep;
class TKnowledgeBase;

struct TGroupHit {
  int Group = 0;         // the group's number in the groups file when the search ran
  int32_t Number = 0;    // the row's number in its group's list: its entries minus its index
  std::string PostName;  // as listed
  std::string Title;
  int32_t Mark = 0;  // 1: the entry matches, 2: only the post's text
  bool operator==(const TGroupHit&) const = default;
};

// The hits of a search of every group, in order, with the groups as they were searched.
class TGroupHits {
 public:
  void Clear();
  void StartGroup(int number, std::string name, bool readOnly, TGroupPaths paths);
  void Add(int32_t number, std::string postName, std::string title, int32_t mark);

  const std::vector<TGroupHit>& Hits() const { return hits_; }
  int Count() const { return static_cast<int>(hits_.size()); }
  // How many groups hold at least one hit.
  int GroupsWithHits() const;
  // The name of group `number` as it was searched ("" when it was not).
  std::string GroupName(int number) const;
  // Whether the posts of group `number` may only be read (a "Sys", sharing or parked group).
  bool ReadOnly(int number) const;
  // Where group `number` kept its posts when it was searched; nullptr when it was not.
  const TGroupPaths* PathsOf(int number) const;

 private:
  struct TSearchedGroup {
    int Number;
    std::string Name;
    bool ReadOnly;
    TGroupPaths Paths;
  };
  const TSearchedGroup* Searched(int number) const;

  std::vector<TSearchedGroup> groups_;
  std::vector<TGroupHit> hits_;
};

// Searches every group with `request` (its Scope is not looked at) into `hits` (cleared
// first). The indexes are used as request.Index says (index_choice.h). Status: "Start
// search...", "Searching NAME (i/n) ..." at each new thousand of a group's entries, and at the
// end "Search finished!  %d posts in %d groups, time spent: %ds" (translated). A parked
// group whose library cannot be read raises the library's errors. False, with nothing done,
// while another long operation runs.
bool SearchEveryGroup(TKnowledgeBase& kb, const TSearchRequest& request, TGroupHits& hits,
                      const TSearchPacing& pacing = {}, TIndexUpkeep* upkeep = nullptr);

// How many posts the groups other than the current one hold for `request` (its Scope and
// Index are not looked at), counted quietly (no status, no events), when that is cheap: for
// titles always (their lists are read), for full text only when every such group has a
// complete index the search may ask (with `upkeep`, the desktop's: one known fresh); nullopt
// otherwise, and when a group's library cannot be read.
std::optional<int> CountInOtherGroups(TKnowledgeBase& kb, const TSearchRequest& request,
                                      TIndexUpkeep* upkeep = nullptr);

}  // namespace brindle

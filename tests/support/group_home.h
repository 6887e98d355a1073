// A program folder for one test: a groups file with one or more groups, their folders,
// Index.txt files and posts, and a started TKnowledgeBase over it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue/knowledge_base.h"
#include "support/temp_dir.h"

namespace brindle::test {

struct TGroupSpec {
  std::string name = "Posts";
  std::string folder = "Posts";  // relative to the program folder
  std::string category;          // "Sys", "Share" or empty
};

class TGroupHome {
 public:
  // Lays out the folder and makes it the program folder.
  explicit TGroupHome(std::vector<TGroupSpec> groups = {TGroupSpec()});

  const std::string& Home() const { return dir_.Path(); }
  // The full folder of group `number` (from 1), ending in "/".
  std::string GroupFolder(int number = 1) const;

  // Writes a post file and appends its entry "name : title" to the group's Index.txt.
  void AddPost(const std::string& name, const std::string& title, const std::string& body,
               int group = 1);

  // A started knowledge base with group `group` current.
  std::unique_ptr<TKnowledgeBase> Open(TFrontEnd& frontEnd, int group = 1) const;

 private:
  TTempDir dir_;
  std::vector<TGroupSpec> groups_;
};

// The hit list of the current view as "topic index:mark" texts, in order.
std::vector<std::string> HitTexts(const TKnowledgeBase& kb);

}  // namespace brindle::test

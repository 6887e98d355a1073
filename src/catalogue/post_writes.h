// The post files one operation writes into one folder group, told to the knowledge base
// (TKnowledgeBase::PostFilesChanged) in batches while the operation runs and when it ends,
// also by an error, so that the group's search index stays fresh without a long pause.
#pragma once

#include <string>
#include <vector>

namespace brindle {

class TKnowledgeBase;

class TPostWrites {
 public:
  // Posts of the group in `folder` (ending in "/").
  TPostWrites(TKnowledgeBase& kb, std::string folder);
  ~TPostWrites();  // Flush()
  TPostWrites(const TPostWrites&) = delete;
  TPostWrites& operator=(const TPostWrites&) = delete;

  // The post file `name` + ".txt" was written or removed.
  void Add(const std::string& name);
  // Tells what was added since the last time.
  void Flush();

 private:
  TKnowledgeBase& kb_;
  const std::string folder_;
  std::vector<std::string> names_;
};

}  // namespace brindle
